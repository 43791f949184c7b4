"""plot_result: the residuals in sigma under the data, the section to scale (or at the
exaggeration asked) with the ground and the stations, observed and predicted alike in
the data unit, the truth as an outline; a file only where one is asked for."""
import os

import matplotlib
import numpy as np
import pytest

import lsgrav
import lsgrav.demo


@pytest.fixture(scope="module")
def case():
    section = lsgrav.Section.from_centres(np.arange(-15, 300, 10.0), np.arange(5, 1000, 10.0))
    X, Z = np.meshgrid(section.x, section.z)
    air = Z < 0
    truth = (np.hypot(X - 500, Z - 120) - 60) / 10
    stations = np.column_stack([np.arange(10, 1000, 20.0), np.full(50, -1.0)])
    g = lsgrav.section_gravity(truth, section, stations, 400, coverage="fractional")
    observed = g[:, :1] + 0.005 * np.random.default_rng(1).standard_normal((50, 1))
    start = np.maximum(np.abs(Z - 150) - 100, np.abs(X - 500) - 300) / 10
    result = lsgrav.invert(observed, stations, section, 400.0, start, sigma=0.005, outside=air)
    return result, section, stations, observed, truth, air


def parts(figure, gid):
    return [a for a in figure.findobj(lambda artist: artist.get_gid() == gid)]


def test_the_parts_a_geophysicist_checks(case):
    result, section, stations, observed, truth, air = case
    figure = lsgrav.plot_result(result, section, stations, observed, 0.005, truth=truth <= 0, outside=air,
                                data_unit="uGal")
    residual = parts(figure, "residual")[0]
    order = np.argsort(stations[:, 0])
    np.testing.assert_allclose(residual.get_ydata(), ((observed - result.predicted)[:, 0] / 0.005)[order])
    predicted = parts(figure, "predicted")[0]
    np.testing.assert_allclose(predicted.get_ydata(), 1000 * result.predicted[order, 0])
    ground = parts(figure, "ground")[0]
    np.testing.assert_allclose(ground.get_ydata(), 0.0)         # the top of the first cell below the air
    assert parts(figure, "air") and parts(figure, "stations") and parts(figure, "truth")
    body = parts(figure, "section")[0]
    assert body.get_aspect() == 1 and "vertical exaggeration 1" in body.get_title()
    assert body.get_ylim()[0] > body.get_ylim()[1]                # depth points down
    matplotlib.pyplot.close(figure)
    stretched = lsgrav.plot_result(result, section, stations, observed, 0.005, exaggeration=3)
    body = parts(stretched, "section")[0]
    assert body.get_aspect() == 3 and "vertical exaggeration 3" in body.get_title()
    matplotlib.pyplot.close(stretched)


def test_a_file_only_where_asked(case, tmp_path, monkeypatch):
    result, section, stations, observed, truth, air = case
    monkeypatch.chdir(tmp_path)
    matplotlib.pyplot.close(lsgrav.plot_result(result, section, stations, observed, 0.005))
    lsgrav.demo.run_demo(rows=10, columns=20)
    assert os.listdir(tmp_path) == []
    written = lsgrav.plot_result(result, section, stations, observed, 0.005, file=tmp_path / "r.svg")
    assert os.listdir(tmp_path) == ["r.svg"] and (tmp_path / "r.svg").read_text().startswith("<?xml")
    assert written == tmp_path / "r.svg"
    with pytest.raises(ValueError):
        lsgrav.plot_result(result, section, stations, exaggeration=0)
