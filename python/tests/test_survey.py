"""Sections for a survey and start models: the same sections, air masks and level sets as
Octave's lsgravSurveySection and lsgravStartModel on a table of cases."""
import numpy as np
import pytest

import lsgrav
from conftest import read_arrays

STATIONS = np.array([[0, -12.5], [137, -30], [260, -8], [410, 0], [410, 6], [555, -21]])
# Python arguments, the same in Octave
SECTIONS = [
    (dict(depth=300, cell_size=10), "300, 10"),
    (dict(depth=300, cell_size=[8, 12.5], padding=60), "300, [8 12.5], 'padding', 60"),
    (dict(depth=150, cell_size=10, top=-40), "150, 10, 'top', -40"),
]
STARTS = [
    ("slab", [20, 140], None, "'slab', [20 140]"),
    ("slab", [0, 95], [100, 400], "'slab', [0 95], 'x', [100 400]"),
    ("halfspace", 77, None, "'halfspace', 77"),
    ("mask", "disc", None, "'mask', disc"),
]


def test_sections_and_starts_equal_octaves(octave, tmp_path):
    rows = "; ".join(f"{x!r} {z!r}" for x, z in STATIONS.tolist())
    lines = [f"stations = [{rows}];"]
    for i, (_, arguments) in enumerate(SECTIONS):
        lines.append(f"[s, air] = lsgravSurveySection (stations, {arguments});"
                     f"writeArrays ('.', 's{i}', s); writeArrays ('.', 'air{i}', air);")
    lines.append("[x, z] = meshgrid (s.x0 + s.dx * (0:s.columns - 1), s.z0 + s.dz * (0:s.rows - 1)');"
                 "disc = hypot (x - 300, z - 60) < 45;")
    for j, (*_, arguments) in enumerate(STARTS):
        lines.append(f"writeArrays ('.', 'start{j}', lsgravStartModel (s, {arguments}));")
    (tmp_path / "survey.m").write_text("\n".join(lines) + "\n")
    octave("survey", tmp_path)
    theirs = read_arrays(tmp_path)
    for i, (arguments, _) in enumerate(SECTIONS):
        section, air = lsgrav.survey_section(STATIONS, **arguments)
        for name in ("z0", "dz", "x0", "dx", "rows", "columns"):
            assert getattr(section, name) == theirs[f"s{i}.{name}"][0, 0], (i, name)
        np.testing.assert_array_equal(air, theirs[f"air{i}"], err_msg=str(i))
    X, Z = np.meshgrid(section.x, section.z)
    for j, (kind, value, x, _) in enumerate(STARTS):
        value = np.hypot(X - 300, Z - 60) < 45 if kind == "mask" else value
        np.testing.assert_array_equal(lsgrav.start_model(section, kind, value, x=x), theirs[f"start{j}"],
                                      err_msg=kind)


@pytest.mark.parametrize("call, reason", [
    (lambda s: lsgrav.survey_section(STATIONS[:, :1], 300, 10), "lsgravSurveySection:badStations"),
    (lambda s: lsgrav.survey_section(STATIONS, -50, 10), "lsgravSurveySection:badDepth"),
    (lambda s: lsgrav.survey_section(STATIONS, 300, [0, 1]), "lsgravSurveySection:badCellSize"),
    (lambda s: lsgrav.survey_section(STATIONS, 300, 10, padding=-1), "lsgravSurveySection:badOption"),
    (lambda s: lsgrav.start_model(s, "slab", [100, 20]), "lsgravStartModel:badValue"),
    (lambda s: lsgrav.start_model(s, "cube", 1), "lsgravStartModel:badKind"),
    (lambda s: lsgrav.start_model(s, "mask", np.ones((2, 2))), "lsgravStartModel:badMask"),
    (lambda s: lsgrav.start_model(s, "halfspace", -1000), "lsgravStartModel:noBoundary"),
])
def test_refusals(call, reason):
    section, _ = lsgrav.survey_section(STATIONS, 300, 10)
    with pytest.raises(ValueError) as refused:
        call(section)
    assert refused.value.identifier == f"lsgrav:{reason}"
