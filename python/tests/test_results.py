"""Results as data: an inversion and an ensemble written to NetCDF and read back give the
same values, with the coordinates of the cell centres in metres and the units kept."""
import numpy as np
import pytest

import lsgrav
from lsgrav import ensemble
from test_ensemble import disc_problem

xarray = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")


def test_netcdf_round_trip(tmp_path):
    problem = disc_problem()
    members = ensemble.noise_members(problem, 2) + [ensemble.Member(problem, "bad", start=np.ones((2, 2)))]
    together = ensemble.run_serial(members)
    start = problem.start.psi(problem.section)
    result = lsgrav.invert(problem.observed, problem.stations, problem.section, 400.0, start,
                           sigma=problem.sigma, max_iterations=30)
    for written, path in ((result, tmp_path / "one.nc"), (together, tmp_path / "ensemble.nc")):
        written.to_netcdf(path)
        with xarray.open_dataset(path) as back:
            back.load()
        expected = written.to_xarray()
        xarray.testing.assert_identical(back, expected)
        np.testing.assert_array_equal(back.z, problem.section.z)  # cell centres, metres
        assert back.x.attrs["units"] == "m" and back.inside.dtype == bool
    with xarray.open_dataset(tmp_path / "one.nc") as one:
        np.testing.assert_array_equal(one.psi, result.Psi)
        np.testing.assert_array_equal(one.chi2, result.chi2)
        assert (one.attrs["stop_reason"], one.attrs["option_max_iterations"]) == (result.stop_reason, 30)
        assert one.predicted.attrs["units"] == "mGal" and one.mass.attrs["units"] == "kg/m"
    with xarray.open_dataset(tmp_path / "ensemble.nc") as many:
        assert list(many.member.values) == ["noise 0", "noise 1", "bad"]
        assert (many.attrs["option_contrast"], many.attrs["option_max_iterations"]) == (400.0, 80)
        assert many.error.values[-1].startswith("ArgumentValueError") and many.error.values[0] == ""
        np.testing.assert_array_equal(many.probability, together.probability)
        np.testing.assert_array_equal(many.inside[1], together.members[1].inside)
