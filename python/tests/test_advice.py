"""invert warns of the usual mistakes, each by its UserWarning subclass with the identifier
of Octave's warning; a clean survey warns of nothing; a warning filter silences one; the
classes cover every check of the compiled loop (the texts and the full table of mistakes
are the shared core's, tested through Octave's lsgravInvert)."""
import warnings

import numpy as np
import pytest

import lsgrav
from lsgrav import _core, advice


def survey():
    """A disk of 400 kg/m^3 at 120 m depth under 50 stations, 1% noise."""
    section = lsgrav.Section.from_centres(np.arange(5, 300, 10.0), np.arange(5, 1000, 10.0))
    X, Z = np.meshgrid(section.x, section.z)
    truth = (np.hypot(X - 500, Z - 120) - 60) / 10
    stations = np.column_stack([np.arange(10, 1000, 20.0), np.full(50, -30.0)])
    g = lsgrav.section_gravity(truth, section, stations, 400, coverage="fractional")
    observed = g[:, 0] + 0.005 * np.random.default_rng(3).standard_normal(50)
    start = np.maximum(np.abs(Z - 150) - 100, np.abs(X - 500) - 300) / 10
    return section, stations, observed, start


def inversion(**change):
    section, stations, observed, start = survey()
    args = dict(observed=observed, stations=stations, section=section, contrast=400.0, start_psi=start,
                sigma=0.005)
    args.update(change)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = lsgrav.invert(args.pop("observed"), args.pop("stations"), args.pop("section"),
                               args.pop("contrast"), args.pop("start_psi"), **args)
    return result, [w.message for w in caught if isinstance(w.message, advice.InversionWarning)]


def test_a_clean_survey_warns_of_nothing():
    result, caught = inversion()
    assert caught == [] and result.warnings == []


@pytest.mark.parametrize("change, kind", [
    (lambda s, o: {"stations": s * [1, -1]}, advice.StationsInBodyWarning),       # elevation as depth
    (lambda s, o: {"stations": s * [1e-3, 1]}, advice.StationSpacingWarning),     # km read as m
    (lambda s, o: {"observed": 1000 * o}, advice.AmplitudeTooLargeWarning),       # uGal read as mGal
    (lambda s, o: {"contrast": 0.4}, advice.SmallContrastWarning),                # g/cm^3
    (lambda s, o: {"sigma": 0.05}, advice.SigmaAboveScatterWarning),              # sigma 10x
    (lambda s, o: {"strike": 0.5}, advice.ShortStrikeWarning),                    # strike in km
    (lambda s, o: {"contrast": [100.0, 120.0]}, advice.ContrastOnBoundWarning),   # bounds too low
])
def test_each_mistake_gives_its_warning(change, kind):
    _, stations, observed, _ = survey()
    result, caught = inversion(**change(stations, observed))
    found = [w for w in caught if type(w) is kind]
    assert found, [type(w).__name__ for w in caught]
    assert found[0].identifier == f"lsgrav:lsgravInvert:{kind.reason}"
    assert "Likely cause" in str(found[0]) and kind in {type(w) for w in result.warnings}


def test_a_filter_silences_one_warning_and_the_result_keeps_it():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.simplefilter("ignore", advice.ShortStrikeWarning)
        section, stations, observed, start = survey()
        result = lsgrav.invert(observed, stations, section, 400.0, start, sigma=0.005, strike=0.5)
    assert not any(isinstance(w.message, advice.ShortStrikeWarning) for w in caught)
    assert any(isinstance(w, advice.ShortStrikeWarning) for w in result.warnings)


def test_every_check_of_the_loop_has_its_class():
    assert set(advice.WARNINGS) == set(_core.advice_reasons())
    assert all(issubclass(kind, UserWarning) for kind in advice.WARNINGS.values())


def test_data_of_other_real_classes_run_as_doubles():
    section, stations, observed, start = survey()
    observed, start, sigma = observed.astype(np.float32), start.astype(np.float32), np.float32(0.005)
    reference, _ = inversion(observed=observed.astype(float), start_psi=start.astype(float),
                             sigma=float(sigma))
    converted, _ = inversion(observed=observed, stations=stations.astype(np.int32), start_psi=start,
                             sigma=sigma)
    np.testing.assert_array_equal(converted.Psi, reference.Psi)
