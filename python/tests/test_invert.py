"""invert: the same loop as Octave's lsgravInvert, step for step on the same inputs;
refusals; Ctrl-C stops it and keeps the state reached (the demo test checks that a small
physical inversion reaches its target)."""
import os
import re
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import lsgrav
from conftest import read_arrays

OCTAVE_SEED_CASE = """
z = (0:29)' * 10 + 5;  x = (0:59) * 10 + 5;
[X, Z] = meshgrid (x, z);
truth = (hypot (X - 300, Z - 150) - 60) / 10;
gridinfo = [z(1) z(end) x(1) x(end) 0 0 x(1) x(end)];
g = fieldFromLevel (truth, [0 400], gridinfo);
start = max (abs (Z - 150) - 80, abs (X - 300) - 200) / 10;
r = lsgravInvert (g, [], gridinfo, 400, start, 'sigma', 0.01 * max (abs (g(:))), 'model', 'seed', ...
                  'alpha', 0.3, 'maxIterations', 40);
writeArrays ('.', 'g', g); writeArrays ('.', 'start', start); writeArrays ('.', 'gridinfo', gridinfo);
writeArrays ('.', 'Psi', r.Psi); writeArrays ('.', 'chi2', r.chi2);
writeArrays ('.', 'predicted', r.predicted);
writeArrays ('.', 'mass', r.mass); writeArrays ('.', 'dt', r.dt);
"""


def test_seed_inversion_equals_octaves(octave, tmp_path):
    (tmp_path / "seedCase.m").write_text(OCTAVE_SEED_CASE)
    octave("seedCase", tmp_path)
    o = read_arrays(tmp_path)
    r = lsgrav.invert(o["g"], None, o["gridinfo"].ravel(), 400, o["start"], model="seed", alpha=0.3,
                      max_iterations=40, sigma=0.01 * np.abs(o["g"]).max())
    np.testing.assert_array_equal(r.Psi, o["Psi"])
    np.testing.assert_array_equal(r.predicted, o["predicted"])
    for name in ("chi2", "mass", "dt"):
        np.testing.assert_array_equal(getattr(r, name), o[name].ravel(), err_msg=name)


OCTAVE_PHYSICAL_CASE = """
section = lsgravSection ((0:19)' * 20 + 10, (0:39) * 20 + 10);
[X, Z] = meshgrid ((0:39) * 20 + 10, (0:19)' * 20 + 10);
truth = (hypot (X - 420, Z - 180) - 90) / 20;
stations = [linspace(-100, 900, 31)', -5 * ones(31, 1)];
g = sectionGravity (truth, section, stations, -250, 'coverage', 'fractional');
g = g + 0.002 * sin (1:31)' * [1 1];
start = max (abs (Z - 200) - 150, abs (X - 400) - 300) / 20;
r = lsgravInvert (g, stations, section, -250, start, 'sigma', 0.002, 'maxIterations', 60, 'alpha', 0.2);
writeArrays ('.', 'g', g); writeArrays ('.', 'start', start); writeArrays ('.', 'stations', stations);
writeArrays ('.', 'Psi', r.Psi); writeArrays ('.', 'chi2', r.chi2); writeArrays ('.', 'mass', r.mass);
writeArrays ('.', 'predicted', r.predicted); writeArrays ('.', 'stop', r.stopReason);
"""


def test_physical_inversion_equals_octaves(octave, tmp_path):
    (tmp_path / "physicalCase.m").write_text(OCTAVE_PHYSICAL_CASE)
    octave("physicalCase", tmp_path)
    o = read_arrays(tmp_path)
    section = lsgrav.Section.from_centres(np.arange(20) * 20 + 10, np.arange(40) * 20 + 10)
    r = lsgrav.invert(o["g"], o["stations"], section, -250, o["start"], sigma=0.002, max_iterations=60,
                      alpha=0.2)
    assert r.stop_reason == o["stop"]
    np.testing.assert_array_equal(r.Psi, o["Psi"])
    np.testing.assert_array_equal(r.predicted, o["predicted"])
    np.testing.assert_array_equal(r.chi2, o["chi2"].ravel())
    np.testing.assert_array_equal(r.mass, o["mass"].ravel())


def seed_case():
    z = np.arange(30) * 10.0 + 5
    x = np.arange(60) * 10.0 + 5
    X, Z = np.meshgrid(x, z)
    gridinfo = [z[0], z[-1], x[0], x[-1], 0, 0, x[0], x[-1]]
    g = lsgrav.field_from_level((np.hypot(X - 300, Z - 150) - 60) / 10, [0, 400], gridinfo)
    return g, gridinfo, np.maximum(abs(Z - 150) - 80, abs(X - 300) - 200) / 10


REFUSALS = [
    ({"sigma": None}, ValueError, "noSigma", ""),
    ({"sigma": -1.0}, ValueError, "badSigma", ""),
    ({"sigma": 1j}, TypeError, "badSigma", ""),
    ({"sigma": [1.0, 2.0, 3.0]}, ValueError, "sizesDisagree", "numpy's rules"),
    ({"start_psi": np.ones((30, 60))}, ValueError, "noBody", ""),
    ({"start_psi": np.ones((5, 5))}, ValueError, "sizesDisagree", ""),
    ({"start_psi": 1j * np.ones((30, 60))}, TypeError, "badStartPsi", "start_psi must be a real"),
    ({"outside": np.ones((3, 3), bool)}, ValueError, "badMask", ""),
    ({"contrast": "500"}, TypeError, "badContrast", ""),
    # the options table: Python's names, the range in the text, bool only for switches
    ({"bw": 2.5}, ValueError, "badOption", "bw must be a whole number from 2 to 2147483647"),
    ({"alpha": "big"}, TypeError, "badOption", "alpha must be a real number >= 0"),
    ({"coverage": "fractional"}, ValueError, "badOption", "binary"),
    ({"model": "other"}, ValueError, "badOption", "'physical' or 'seed'"),
    ({"max_iterations": 2**40}, ValueError, "badOption",
     "max_iterations must be a whole number from 0 to 2147483647"),
    ({"max_iterations": 2**1100}, ValueError, "badOption", "from 0 to 2147483647"),
    ({"bw": 2**33}, ValueError, "badOption", "bw must be"),
    ({"resync": 2**31}, ValueError, "badOption", "resync must be"),
    ({"max_iterations": np.int64(-1)}, ValueError, "badOption", "max_iterations must be"),
    ({"verbose": "no"}, TypeError, "badOption", "verbose must be True or False"),
    ({"verbose": 2}, ValueError, "badOption", "verbose must be True or False"),
    ({"target_chi2": True}, TypeError, "badOption", "target_chi2 must be a real number > 0"),
    ({"strike": 1e-9}, ValueError, "badOption", "strike must be a real number >= 1e-6"),
    ({"tolerance": [1e-3]}, TypeError, "badOption", "tolerance must be"),
    ({"regional": "quartic"}, ValueError, "badOption", "'none', 'constant'"),
    ({"regional": 1}, TypeError, "badOption", "regional must be"),
    ({"contrast": (600, 300)}, ValueError, "badContrast", "lo < hi"),
    ({"contrast": (-300, 300)}, ValueError, "badContrast", "of one sign"),
    ({"contrast": (300, 400, 500)}, ValueError, "badContrast", "bounds [lo hi]"),
    ({"edges": "around"}, ValueError, "badOption", "'extend' or 'truncate'"),
    ({"extend_to": 0}, ValueError, "badOption", "extend_to must be a real number > 0"),
    ({"extend_to": "far"}, TypeError, "badOption", "extend_to must be"),
    ({"edges": "extend"}, ValueError, "badOption", "edges must be 'truncate'"),
]


@pytest.mark.parametrize("change, kind, reason, words", REFUSALS,
                         ids=[f"{r[2]}{i}" for i, r in enumerate(REFUSALS)])
def test_refusals(change, kind, reason, words):
    g, gridinfo, start = seed_case()
    args = {"observed": g, "stations": None, "section": gridinfo, "contrast": 400.0, "start_psi": start,
            "sigma": 0.01, "model": "seed", **change}
    with pytest.raises(kind) as refused:
        lsgrav.invert(**args)
    assert refused.value.identifier == f"lsgrav:lsgravInvert:{reason}"
    assert words in str(refused.value)


def test_switches_and_whole_numbers_of_any_class_are_accepted():
    g, gridinfo, start = seed_case()
    r = lsgrav.invert(g, None, gridinfo, np.int32(400), start, sigma=0.01, model="seed", verbose=0,
                      max_iterations=np.uint8(0), bw=3.0)
    assert r.iterations == 0 and r.contrast == 400


def test_the_docstring_and_signature_follow_the_options_table():
    """Each option of the table is a keyword of invert, documented with the table's default."""
    import inspect
    keywords = [p.name for p in inspect.signature(lsgrav.invert).parameters.values()
                if p.kind == p.KEYWORD_ONLY]
    names = [o["name"] for o in lsgrav.inversion.OPTIONS]
    assert sorted(set(keywords) - {"sigma", "outside", "inside"}) == sorted(names)
    doc = lsgrav.invert.__doc__
    for option in lsgrav.inversion.OPTIONS:
        entry = re.search(rf"^    {option['name']} : (.*)$", doc, re.M)
        assert entry, option["name"]
        if option["default_text"]:
            assert f"default {option['default_text']}" in entry.group(1), (option["name"], entry.group(1))


def test_a_base_level_is_fitted_with_the_body():
    """A buried cylinder (the line-mass formula) under a base level of 0.2 mGal: the default
    regional of the physical model finds the base level and the mass; without it the body
    grows to carry the offset."""
    section = lsgrav.Section.from_centres(np.arange(30) * 10.0 + 5, np.arange(60) * 10.0 + 5)
    x = np.arange(-595.0, 1196.0, 20.0)
    stations = np.column_stack([x, np.zeros_like(x)])
    Z, X = np.meshgrid(section.z, section.x, indexing="ij")
    line_mass = 500 * np.pi * 50.0**2
    gz = 2 * 6.6743e-11 * line_mass * 120 / ((x - 300) ** 2 + 120**2) * 1e5
    observed = gz + 0.2 + 0.009 * np.sqrt(2) * np.sin(1.7 * np.arange(1, x.size + 1))
    start = np.maximum(abs(Z - 140) - 110, abs(X - 300) - 150) / 10
    r = lsgrav.invert(observed, stations, section, 500, start, sigma=0.01)
    assert r.stop_reason == "target" and r.regional.name == "constant"
    assert abs(r.mass[-1] / line_mass - 1) < 0.05
    assert abs(r.regional.coefficients[0, 0] - 0.2) < 3 * r.regional.standard_errors[0, 0]
    assert r.regional.units == ("mGal",)
    np.testing.assert_allclose(r.regional.at_stations, r.regional.coefficients[0, 0])
    plain = lsgrav.invert(observed, stations, section, 500, start, sigma=0.01, regional="none")
    assert plain.stop_reason != "target" or abs(plain.mass[-1] / line_mass - 1) > 0.5


def test_interrupt_keeps_the_state_reached(monkeypatch):
    g, gridinfo, start = seed_case()
    calls = []

    def interrupted_run(self, seconds, run=lsgrav._core.Inversion.run):
        """Ctrl-C arrives during the third chunk, each chunk one step."""
        calls.append(seconds)
        if len(calls) < 3:
            return run(self, 0.0)
        raise KeyboardInterrupt
    monkeypatch.setattr(lsgrav._core.Inversion, "run", interrupted_run)
    with pytest.raises(lsgrav.InversionInterrupted) as stopped:
        lsgrav.invert(g, None, gridinfo, 400, start, sigma=1e-6 * abs(g).max(), model="seed",
                      max_iterations=10 ** 6)
    assert stopped.value.result.stop_reason == "interrupted"
    assert stopped.value.result.iterations >= 1


CHILD = """
import sys, numpy as np, lsgrav
from lsgrav.demo import demo_model
section, stations, truth, start = demo_model(300, 600)
g = lsgrav.section_gravity(truth, section, stations, 400.0, coverage="fractional")
print("started", flush=True)
try:
    lsgrav.invert(g, stations, section, 400.0, start, sigma=1e-9, max_iterations=10**7, tolerance=0)
    print("finished")
except lsgrav.InversionInterrupted as stop:
    print("interrupted", stop.result.stop_reason, stop.result.iterations)
"""


def test_ctrl_c_stops_a_long_inversion_in_a_child():
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, text=True,
                             env={**os.environ, "LSGRAV_NUM_THREADS": "2"})
    assert child.stdout.readline().strip() == "started"
    time.sleep(1.0)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=60)
    assert time.monotonic() - sent < 5
    words = out.split()
    assert words[:2] == ["interrupted", "interrupted"] and int(words[2]) > 0, out


OCTAVE_DATA_START_CASE = """
section = lsgravSection ((5:10:295)', 5:10:595);
stations = [(5:10:595)', zeros(60, 1)];
x = stations(:, 1);  g = 2 * 6.6743e-11 * 500 * pi * 50 ^ 2 * 1e5 ./ ((x - 300) .^ 2 + 120 ^ 2);
observed = [g * 120, g .* (300 - x)];
start = lsgravStartModel (section, 'data', observed, stations, 500, 'sigma', 0.01);
writeArrays ('.', 'observed', observed); writeArrays ('.', 'start', start);
"""


def test_start_from_the_data_equals_octaves_and_fits(octave, tmp_path):
    # A cylinder of R 50 m at 120 m as its line mass: the start Octave builds, the same bits
    # here, and the inversion from it (start_psi None) fits the data with the true mass.
    (tmp_path / "dataStartCase.m").write_text(OCTAVE_DATA_START_CASE)
    octave("dataStartCase", tmp_path)
    o = read_arrays(tmp_path)
    section = lsgrav.Section.from_centres(np.arange(5, 300, 10.0), np.arange(5, 600, 10.0))
    stations = np.c_[np.arange(5, 600, 10.0), np.zeros(60)]
    start = lsgrav.start_model(section, "data", o["observed"], stations=stations, contrast=500, sigma=0.01)
    np.testing.assert_array_equal(start, o["start"])
    r = lsgrav.invert(o["observed"], stations, section, 500, None, sigma=0.01)
    assert r.stop_reason == "target"
    assert abs(r.mass[-1] / (500 * np.pi * 50 ** 2) - 1) < 0.1
    with pytest.raises(lsgrav.ArgumentValueError, match="no anomaly above the noise"):
        lsgrav.start_model(section, "data", 0 * o["observed"], stations=stations, contrast=500, sigma=0.01)


def test_sigma_broadcasts_by_numpys_rules():
    section = lsgrav.Section.from_centres(np.arange(10) * 10.0 + 5, np.arange(20) * 10.0 + 5)
    X, Z = np.meshgrid(section.x, section.z)
    stations = np.column_stack([np.linspace(0, 200, 7), np.zeros(7)])
    observed = lsgrav.section_gravity((np.hypot(X - 100, Z - 50) - 20) / 10, section, stations, 300.0)
    start = np.maximum(20 - Z, Z - 80) / 10
    per_datum = np.tile([[0.002, 0.003]], (7, 1))
    per_datum[2] = 0.004

    def run(sigma, data=observed):
        return lsgrav.invert(data, stations, section, 300.0, start, sigma=sigma, max_iterations=5).chi2

    reference = run(per_datum)
    for sigma in ([0.002, 0.003], np.array([[0.002, 0.003]])):  # one per component
        expected = run(np.tile([[0.002, 0.003]], (7, 1)))
        np.testing.assert_array_equal(run(sigma), expected)
    np.testing.assert_array_equal(run(per_datum[:, :1] * np.ones((1, 2))), run(per_datum[:, :1]))  # (S, 1)
    gz = observed[:, 0]
    np.testing.assert_array_equal(run(per_datum[:, 0], gz), run(per_datum[:, :1], gz[:, None]))
    assert not np.array_equal(reference, run(0.002))
    refusal = r"sigma of shape \(7,\) does not broadcast .*sigma\[:, None\]"
    with pytest.raises(ValueError, match=refusal) as refused:
        run(per_datum[:, 0])  # one per station over [gz gx]: (S,) against (S, 2)
    assert refused.value.identifier == "lsgrav:lsgravInvert:sizesDisagree"
