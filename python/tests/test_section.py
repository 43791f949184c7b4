"""The physical model against closed forms written here from the textbook integrals, and
its incremental form chained over front steps against the full model."""
import math

import numpy as np
import pytest

import lsgrav

G = 6.6743e-11
MGAL = 1e5


def rectangle_2d(x1, x2, z1, z2, rho):
    """[gz, gx] in mGal of an infinite-strike rectangle spanning x1..x2, z1..z2 (metres,
    relative to the station, z down): 2 G rho times the integral of (z, x)/(x^2 + z^2)."""
    def xlog(a, b):  # a ln(a^2 + b^2) / 2, which tends to 0 at a corner
        return 0.5 * a * math.log(a * a + b * b) if a else 0.0

    def Fz(x, z):  # d2/dxdz of this is z/(x^2 + z^2)
        return xlog(x, z) + z * math.atan2(x, z)

    def Fx(x, z):
        return xlog(z, x) + x * math.atan2(z, x)

    def corners(F):
        return F(x2, z2) - F(x1, z2) - F(x2, z1) + F(x1, z1)
    return np.array([corners(Fz), corners(Fx)]) * 2 * G * rho * MGAL


def prism_gz(x1, x2, y1, y2, z1, z2, rho):
    """gz in mGal of a rectangular prism (relative to the station, z down): G rho times the
    triple integral of z/r^3, from the antiderivative x ln(y + r) + y ln(x + r) - z atan(xy/zr)."""
    total = 0.0
    for i, x in enumerate((x1, x2)):
        for j, y in enumerate((y1, y2)):
            for k, z in enumerate((z1, z2)):
                r = math.sqrt(x * x + y * y + z * z)
                term = x * math.log(y + r) + y * math.log(x + r) - z * math.atan(x * y / (z * r))
                total += (-1) ** (i + j + k) * term
    return G * rho * total * MGAL


SECTION = lsgrav.Section.from_centres(np.arange(40) * 10.0 + 5.0, np.arange(60) * 10.0 + 5.0)
# The cells of rows 8..19 and columns 20..34: the rectangle 80..200 m deep, 200..350 m along.
BODY = np.ones((40, 60))
BODY[8:20, 20:35] = -1.0
STATIONS = np.array([[-150.0, 0.0], [275.0, 0.0], [311.0, -20.0], [900.0, 40.0], [200.0, 80.0]])


@pytest.mark.parametrize("coverage", ["binary", "fractional"])
def test_cells_of_a_rectangle_sum_to_the_rectangle_2d(coverage):
    g = lsgrav.section_gravity(BODY * 0.5 if coverage == "binary" else BODY * 1.0, SECTION, STATIONS,
                               400.0, coverage=coverage)
    for (x, z), got in zip(STATIONS, g):
        want = rectangle_2d(200 - x, 350 - x, 80 - z, 200 - z, 400.0)
        np.testing.assert_allclose(got, want, rtol=1e-10, atol=1e-12 * abs(want).max())


@pytest.mark.parametrize("strike", [50.0, 400.0, 5000.0])
def test_cells_of_a_prism_sum_to_the_prism(strike):
    g = lsgrav.section_gravity(BODY, SECTION, STATIONS[:2], 400.0, "binary", strike=strike)
    for (x, z), got in zip(STATIONS[:2], g):
        want = prism_gz(200 - x, 350 - x, -strike / 2, strike / 2, 80 - z, 200 - z, 400.0)
        assert got[0] == pytest.approx(want, rel=1e-10)


def test_stations_on_edges_and_corners_and_inside_stay_finite():
    edges = np.array([[200.0, 80.0], [350.0, 200.0], [275.0, 80.0], [275.0, 140.0], [0.0, 0.0]])
    for strike in (math.inf, 30.0):
        g = lsgrav.section_gravity(BODY, SECTION, edges, -300.0, "binary", strike=strike)
        assert np.isfinite(g).all()


def test_one_cell_is_its_closed_form():
    gz, gx = lsgrav.cell_attraction(SECTION, 3, 7, 12.0, -4.0)
    want = rectangle_2d(70 - 12.0, 80 - 12.0, 30 + 4.0, 40 + 4.0, 1.0)
    np.testing.assert_allclose([gz, gx], want, rtol=1e-10)


@pytest.mark.parametrize("coverage", ["binary", "fractional"])
def test_incremental_form_follows_front_steps(coverage):
    """Over 30 steps of front_step the updated gravity stays the full model's."""
    r, c = np.mgrid[0:40, 0:60]
    band = lsgrav.band_init(np.hypot(r - 20, c - 30) - 8.0, 3, 0.2, 0.5)
    stations = np.column_stack([np.linspace(-100, 700, 41), np.zeros(41)])
    g = lsgrav.section_gravity(band.Psi, SECTION, stations, 400.0, coverage=coverage)
    for step in range(30):
        speed = 1.0 + 0.5 * np.sin(band.curve_pts[:, 1] / 4.0) * (step % 3 - 1)
        after = lsgrav.front_step(band, speed)
        cells = after.changed_ind if coverage == "binary" else np.union1d(band.indices, after.indices)
        g = lsgrav.section_gravity_delta(g, cells, band.Psi, after.Psi, SECTION, stations, 400.0,
                                          coverage=coverage)
        after.curve_pts = lsgrav.zero_level_set(after.Psi)
        band = after
    full = lsgrav.section_gravity(band.Psi, SECTION, stations, 400.0, coverage=coverage)
    np.testing.assert_allclose(g, full, rtol=0, atol=1e-10 * abs(full).max())


def test_calls_from_many_python_threads_give_the_serial_results():
    """The gravity calls release the GIL; callers on several threads share the thread pool."""
    from concurrent.futures import ThreadPoolExecutor
    r, c = np.mgrid[0:40, 0:60]
    grids = [np.hypot(r - 20, c - 10 - 8 * k) - 6.0 - k for k in range(6)]
    lattice = np.column_stack([SECTION.x, np.zeros(60)])
    work = [(g, s) for g in grids for s in (STATIONS, lattice)]
    serial = [lsgrav.section_gravity(g, SECTION, s, 300.0, coverage="fractional") for g, s in work]
    with ThreadPoolExecutor(6) as pool:
        threaded = list(pool.map(lambda a: lsgrav.section_gravity(a[0], SECTION, a[1], 300.0,
                                                                  coverage="fractional"), work * 3))
    for k, g in enumerate(threaded):
        np.testing.assert_array_equal(g, serial[k % len(work)])


def test_a_section_that_is_not_one_is_named_as_python_names_it():
    with pytest.raises(ValueError, match=r"^section must be an lsgrav\.Section \(fields z0, dz, x0, dx"):
        lsgrav.section_gravity(BODY, {"rows": 40}, STATIONS, 400.0)
