"""Refused arguments: each case is given to the Python function and to the Octave module;
the Python error must carry the module's text and identifier (where Octave's frontStep and
bandRefresh print their refusal and return [], Python raises with the printed text)."""
import re

import numpy as np
import pytest

import lsgrav

PSI = np.array([[-1.0, 1, 2], [1, 2, 3]])
GRIDINFO = [0, 10, 0, 20, 5, 0, 0, 20]
SECTION = lsgrav.Section.from_centres([5, 15], [5, 15, 25])
STATIONS = [[0, 0], [10, 0]]
OCTAVE_SETUP = ("psi = [-1 1 2; 1 2 3]; gi = [0 10 0 20 5 0 0 20]; s = bandInit (psi, 1, 0, 1);"
                "g = fieldFromLevel (psi, [0 400], gi); sec = lsgravSection ([5 15], [5 15 25]);"
                "st = [0 0; 10 0]; flat = sec; flat.dz = 0; gs = sectionGravity (psi, sec, st, 1);")


def band(**changes):
    b = lsgrav.band_init(PSI, 1, 0, 1)
    for name, value in changes.items():
        setattr(b, name, value)
    return b


def seed_gravity():
    return lsgrav.field_from_level(PSI, [0, 400], GRIDINFO)


# Python call, the same call in Octave, the Python exception class.
CASES = [
    (lambda: lsgrav.band_init(1j * PSI, 1, 0, 1), "bandInit (1i * psi, 1, 0, 1)", TypeError),
    (lambda: lsgrav.band_init(np.zeros((0, 3)), 1, 0, 1), "bandInit (zeros (0, 3), 1, 0, 1)", ValueError),
    (lambda: lsgrav.band_init([[np.nan, 1], [1, 1]], 1, 0, 1), "bandInit ([NaN 1; 1 1], 1, 0, 1)",
     ValueError),
    (lambda: lsgrav.band_init(np.ones((2, 2, 2)), 1, 0, 1), "bandInit (ones (2, 2, 2), 1, 0, 1)", ValueError),
    (lambda: lsgrav.band_init(PSI, 2.5, 0, 1), "bandInit (psi, 2.5, 0, 1)", ValueError),
    (lambda: lsgrav.band_init(PSI, -1, 0, 1), "bandInit (psi, -1, 0, 1)", ValueError),
    (lambda: lsgrav.band_init(PSI, 1, "a", 1), "bandInit (psi, 1, 'a', 1)", TypeError),
    (lambda: lsgrav.band_init(PSI, 1, 0, np.inf), "bandInit (psi, 1, 0, Inf)", ValueError),
    (lambda: lsgrav.band_init(PSI, 1, 0, [1, 2]), "bandInit (psi, 1, 0, [1 2])", ValueError),
    (lambda: lsgrav.band_init(PSI, 1, 0, 1, np.ones((2, 3))), "bandInit (psi, 1, 0, 1, ones (2, 3))",
     ValueError),
    (lambda: lsgrav.field_from_level(np.ones((1, 5)), [0, 1], GRIDINFO),
     "fieldFromLevel (ones (1, 5), [0 1], gi)", ValueError),
    (lambda: lsgrav.field_from_level(PSI, [0], GRIDINFO), "fieldFromLevel (psi, 0, gi)", ValueError),
    (lambda: lsgrav.field_from_level(PSI, [0, 1], GRIDINFO[:7]), "fieldFromLevel (psi, [0 1], gi(1:7))",
     ValueError),
    (lambda: lsgrav.field_from_level(PSI, [0, 1], [0, 0] + GRIDINFO[2:]),
     "fieldFromLevel (psi, [0 1], [0 0 gi(3:end)])", ValueError),
    (lambda: lsgrav.field_from_level(PSI, [0, 1], GRIDINFO, np.ones((1, 1))),
     "fieldFromLevel (psi, [0 1], gi, 1)", ValueError),
    (lambda: lsgrav.field_delta_band(seed_gravity(), [1.0], PSI, [0, 1], GRIDINFO),
     "fieldDeltaBand (g, 1, psi, [0 1], gi)", TypeError),
    (lambda: lsgrav.field_delta_band(seed_gravity(), [6], PSI, [0, 1], GRIDINFO),
     "fieldDeltaBand (g, int32 (6), psi, [0 1], gi)", ValueError),
    (lambda: lsgrav.field_delta_band(seed_gravity()[:2], [1], PSI, [0, 1], GRIDINFO),
     "fieldDeltaBand (g(1:2, :), int32 (1), psi, [0 1], gi)", ValueError),
    (lambda: lsgrav.front_step(band(head_locs=band().head_locs.astype(float)), [1.0]),
     "t = s; t.headLocs = double (t.headLocs); frontStep (t, 1)", ValueError),
    (lambda: lsgrav.front_step(band(Psi=None), [1.0]), "frontStep (rmfield (s, 'Psi'), 1)", ValueError),
    (lambda: lsgrav.front_step(band(dt=None), [1.0]), "frontStep (rmfield (s, 'dt'), 1)", ValueError),
    (lambda: lsgrav.front_step(band(), []), "frontStep (s, [])", ValueError),
    (lambda: lsgrav.front_step(band(), [np.nan, 1.0]), "frontStep (s, [NaN 1])", ValueError),
    (lambda: lsgrav.front_step(band(loc_nb=np.zeros((2, 3), np.int32)), [1.0, 1.0]),
     "t = s; t.locNB(:) = 0; frontStep (t, [1 1])", ValueError),
    (lambda: lsgrav.front_step(lsgrav.band_init(PSI, 1, 0, 1e308), [1.0, 1.0]),
     "t = bandInit (psi, 1, 0, 1e308); frontStep (t, [1 1])", RuntimeError),
    (lambda: lsgrav.band_refresh(band(indices=band().indices[:1])),
     "t = s; t.indices = t.indices(1); bandRefresh (t)", ValueError),
    (lambda: lsgrav.section_gravity(PSI, lsgrav.Section(2, 3, 5, 0, 5, 10), STATIONS, 1),
     "sectionGravity (psi, flat, st, 1)", ValueError),
    (lambda: lsgrav.section_gravity(PSI.T, SECTION, STATIONS, 1), "sectionGravity (psi', sec, st, 1)",
     ValueError),
    (lambda: lsgrav.section_gravity(PSI, SECTION, [[0, 0, 0]], 1), "sectionGravity (psi, sec, [0 0 0], 1)",
     ValueError),
    (lambda: lsgrav.section_gravity(PSI, SECTION, STATIONS, 1j), "sectionGravity (psi, sec, st, 1i)",
     TypeError),
    (lambda: lsgrav.section_gravity(PSI, SECTION, STATIONS, 1, coverage="half"),
     "sectionGravity (psi, sec, st, 1, 'coverage', 'half')", ValueError),
    (lambda: lsgrav.section_gravity(PSI, SECTION, STATIONS, 1, strike=-1),
     "sectionGravity (psi, sec, st, 1, 'strike', -1)", ValueError),
    (lambda: lsgrav.section_gravity(PSI, SECTION, STATIONS, 1, edges="around"),
     "sectionGravity (psi, sec, st, 1, 'edges', 'around')", ValueError),
    (lambda: lsgrav.section_gravity_delta(np.zeros((2, 2)), [1], PSI, PSI, SECTION, STATIONS, 1,
                                          extend_to=-1.0),
     "sectionGravityDelta (zeros (2, 2), 1, psi, psi, sec, st, 1, 'extendTo', -1)", ValueError),
    (lambda: lsgrav.section_gravity_delta(np.zeros((2, 2)), [6], PSI, PSI, SECTION, STATIONS, 1),
     "sectionGravityDelta (gs, 6, psi, psi, sec, st, 1)", ValueError),
    (lambda: lsgrav.section_gravity_delta(np.zeros((3, 2)), [1], PSI, PSI, SECTION, STATIONS, 1),
     "sectionGravityDelta (zeros (3, 2), 1, psi, psi, sec, st, 1)", ValueError),
    (lambda: lsgrav.Section.from_centres([1, 2, 4], [1, 2]), "lsgravSection ([1 2 4], [1 2])", ValueError),
    (lambda: lsgrav.Section.from_centres([1, 2], [3, 2]), "lsgravSection ([1 2], [3 2])", ValueError),
    (lambda: lsgrav.Section.from_centres([1], [1, 2]), "lsgravSection (1, [1 2])", TypeError),
]


# Where the Python text names an argument as Python does.
PYTHON_SPELLINGS = {"gridinfo(1) ~= gridinfo(2)": "gridinfo[0] != gridinfo[1]",
                    "gridinfo(3) ~= gridinfo(4)": "gridinfo[2] != gridinfo[3]",
                    "headLocs": "head_locs", "velExtInd": "vel_ext_ind", "pertExt": "pert_ext",
                    "changedInd": "changed_ind", "curvePts": "curve_pts", "locNB": "loc_nb"}


@pytest.fixture(scope="module")
def octave_refusals(octave, tmp_path_factory):
    folder = tmp_path_factory.mktemp("refusals")
    # A refused structure is printed by the module on the process's standard output,
    # after the case's marker line.
    lines = [OCTAVE_SETUP, "fid = fopen ('refusals.txt', 'w');"]
    for k, (_, call, _) in enumerate(CASES):
        lines.append(f"printf ('\\ncase {k}\\n'); fflush (stdout);")
        lines.append(f"try, {call}; fprintf (fid, 'printed|\\n'); "
                     "catch e, fprintf (fid, '%s|%s\\n', e.identifier, e.message); end")
    lines.append("fclose (fid);")
    (folder / "refusals.m").write_text("\n".join(lines) + "\n")
    printed = octave("refusals", folder)
    texts = re.findall(r"^case (\d+)\n(?:Problem with input structure\.  Exception: (.*)\n)?", printed, re.M)
    printed_text = {int(k): text for k, text in texts}
    refusals = []
    for k, line in enumerate((folder / "refusals.txt").read_text().splitlines()):
        identifier, message = line.split("|", 1)
        refusals.append((identifier, printed_text[k] if identifier == "printed" else message))
    return refusals


@pytest.mark.parametrize("k", range(len(CASES)), ids=[c[1] for c in CASES])
def test_refused_with_the_modules_text(octave_refusals, k):
    call, octave_call, kind = CASES[k]
    identifier, message = octave_refusals[k]
    module = re.match(r"(?:t = .*; )?(\w+) \(", octave_call).group(1)
    with pytest.raises(kind) as refused:
        call()
    prefix = module + ": "  # Octave puts a module's name before its text
    expected = message[len(prefix):] if message.startswith(prefix) else message
    for octave_name, python_name in PYTHON_SPELLINGS.items():
        expected = expected.replace(octave_name, python_name)
    assert expected and str(refused.value) == expected
    if identifier == "printed":  # the structure's refusal, printed by frontStep and bandRefresh
        assert refused.value.identifier == f"lsgrav:{module}:badStructure"
    else:
        assert refused.value.identifier == identifier


def test_nothing_is_printed_on_refusal(capfd):
    for call, _, kind in CASES:
        with pytest.raises(kind):
            call()
    assert capfd.readouterr() == ("", "")


def test_every_error_pickles_with_its_identifier_and_text(tmp_path):
    import pickle
    from lsgrav.inversion import InversionResult
    raised = []
    for call in (lambda: lsgrav.band_init(1j * PSI, 1, 0, 1),                     # ArgumentTypeError
                 lambda: lsgrav.band_init(PSI, -1, 0, 1),                         # ArgumentValueError
                 lambda: lsgrav.read_stations(tmp_path / "none.csv")):            # StationFileError
        with pytest.raises(Exception) as refused:
            call()
        raised.append(refused.value)
    raised.append(lsgrav.EngineError("ERROR 3 in C++:bandRefresh", "lsgrav:bandRefresh:engine"))
    for error in raised:
        back = pickle.loads(pickle.dumps(error))
        assert type(back) is type(error) and (back.identifier, str(back)) == (error.identifier, str(error))
    assert {type(e) for e in raised} == {lsgrav.ArgumentTypeError, lsgrav.ArgumentValueError,
                                         lsgrav.StationFileError, lsgrav.EngineError}
    warning = pickle.loads(pickle.dumps(lsgrav.advice.ShortStrikeWarning("strike in km?")))
    assert (type(warning), warning.identifier, str(warning)) == (
        lsgrav.advice.ShortStrikeWarning, "lsgrav:lsgravInvert:shortStrike", "strike in km?")
    result = InversionResult(*[None] * len(InversionResult.__dataclass_fields__))
    back = pickle.loads(pickle.dumps(lsgrav.InversionInterrupted(result)))
    assert isinstance(back, lsgrav.InversionInterrupted) and isinstance(back.result, InversionResult)
