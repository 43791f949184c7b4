"""boundary and write_boundary: the pieces of a level set in metres (a ring with its hole,
their areas within the coverage ramp), a result's contrast and mass, and the same CSV and
GeoJSON files as Octave's lsgravWriteBoundary (the polygon gravity round trip is tested
through Octave on the shared core)."""
import json

import numpy as np
import pytest

import lsgrav

OCTAVE_FILES = """
section = lsgravSection ((5:10:395)', 5:10:795);
[X, Z] = meshgrid (5:10:795, (5:10:395)');
Psi = min (max (hypot (X - 300, Z - 150) - 90, 40 - hypot (X - 300, Z - 150)), ...
           (hypot ((X - 620) / 120, (Z - 120) / 50) - 1) * 50) / 10;
p = lsgravBoundary (Psi, section, 'contrast', 300);
lsgravWriteBoundary ('octave.csv', p);
lsgravWriteBoundary ('octave.geojson', p);
"""


def level_set():
    section = lsgrav.Section.from_centres(np.arange(5, 400, 10.0), np.arange(5, 800, 10.0))
    X, Z = np.meshgrid(section.x, section.z)
    r = np.hypot(X - 300, Z - 150)
    lens = (np.hypot((X - 620) / 120, (Z - 120) / 50) - 1) * 50
    return section, np.minimum(np.maximum(r - 90, 40 - r), lens) / 10


def test_pieces_holes_and_areas():
    section, Psi = level_set()
    pieces = lsgrav.boundary(Psi, section, contrast=300)
    assert [len(p.holes) for p in pieces] == [1, 0]
    assert pieces[0].area == pytest.approx(np.pi * (90**2 - 40**2), rel=0.02)
    covered = np.clip(0.5 - Psi, 0, 1).sum() * 100
    assert sum(p.area for p in pieces) == pytest.approx(covered, rel=0.01)
    assert all(np.array_equal(p.outline[0], p.outline[-1]) for p in pieces)
    assert [p.mass for p in pieces] == pytest.approx([300 * p.area for p in pieces])
    assert np.isnan(lsgrav.boundary(Psi, section)[0].mass)


def test_the_files_are_octaves(octave, tmp_path):
    (tmp_path / "files.m").write_text(OCTAVE_FILES)
    octave("files", tmp_path)
    section, Psi = level_set()
    pieces = lsgrav.boundary(Psi, section, contrast=300)
    for name in ("python.csv", "python.geojson"):
        lsgrav.write_boundary(tmp_path / name, pieces)
    assert (tmp_path / "python.csv").read_text() == (tmp_path / "octave.csv").read_text()
    assert (tmp_path / "python.geojson").read_text() == (tmp_path / "octave.geojson").read_text()
    features = json.loads((tmp_path / "python.geojson").read_text())["features"]
    assert features[0]["properties"]["mass"] == pytest.approx(pieces[0].mass)
    assert len(features[0]["geometry"]["coordinates"]) == 2


def test_refusals(tmp_path):
    section, Psi = level_set()
    with pytest.raises(ValueError) as refused:
        lsgrav.boundary(Psi[:-1], section)
    assert refused.value.identifier.startswith("lsgrav:lsgravBoundary:")
    with pytest.raises(ValueError) as refused:
        lsgrav.write_boundary(tmp_path / "b.kml", lsgrav.boundary(Psi, section))
    assert refused.value.identifier == "lsgrav:lsgravWriteBoundary:badFile"
