"""section_gravity on one thread beside a numpy implementation of the same closed form, in one
run: the benchmarks' ellipse over half a 1024^2 grid of 10 m cells, 500 irregular stations
over and beyond the profile at random heights, each column's run of full cells one
rectangle. The numpy peer sums the 2-D rectangle integral

    integral of c / (a^2 + c^2) = sum over a-ends of a/2 log1p(u) + sum over c-ends of c atan2(..)

(gz with a = x, c = z; gx with a = z, c = x) over runs x stations as whole arrays, in blocks of
runs that keep the arrays in the cache. Both agree to 1e-12 of the largest value.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_sectionGravity.py
"""
import os

os.environ["LSGRAV_NUM_THREADS"] = "1"  # before the module reads it

import time  # noqa: E402

import numpy as np  # noqa: E402

import lsgrav  # noqa: E402

G = 6.6743e-11
MGAL = 1.0e5


def ellipse_body(n):
    r, c = np.mgrid[0:n, 0:n].astype(float)
    a = (r - 0.5 * n) / (0.45 * n)
    b = (c - 0.5 * n) / (0.354 * n)
    return a * a + b * b - 1.0


def column_runs(Psi):
    """(column, first row, last row) of each run of cells with Psi <= 0."""
    inside = np.vstack([np.zeros((1, Psi.shape[1]), bool), Psi <= 0.0, np.zeros((1, Psi.shape[1]), bool)])
    edges = np.diff(inside.astype(np.int8), axis=0)
    starts = np.argwhere(edges.T == 1)
    ends = np.argwhere(edges.T == -1)
    return starts[:, 0], starts[:, 1], ends[:, 1] - 1


def half_log_ratio(a, c1, c2):
    return 0.5 * a * np.log1p((c2 - c1) * (c2 + c1) / (a * a + c1 * c1))


def scaled_angle(c, a1, a2):
    return c * np.arctan2((a2 - a1) * c, c * c + a1 * a2)


def plane_integral(a1, a2, c1, c2):
    return (half_log_ratio(a2, c1, c2) - half_log_ratio(a1, c1, c2)) + (
        scaled_angle(c2, a1, a2) - scaled_angle(c1, a1, a2))


def numpy_gravity(section, Psi, stations, contrast, block=64):
    column, first, last = column_runs(Psi)
    x, z = stations[:, 0], stations[:, 1]
    g = np.zeros((len(x), 2))
    for b in range(0, len(column), block):
        centre = (section.x0 + column[b:b + block] * section.dx)[:, None] - x[None, :]
        z1 = (section.z0 + first[b:b + block] * section.dz)[:, None] - z[None, :] - 0.5 * section.dz
        z2 = (section.z0 + last[b:b + block] * section.dz)[:, None] - z[None, :] + 0.5 * section.dz
        x1, x2 = centre - 0.5 * section.dx, centre + 0.5 * section.dx
        g[:, 0] += plane_integral(x1, x2, z1, z2).sum(axis=0)
        g[:, 1] += plane_integral(z1, z2, x1, x2).sum(axis=0)
    return 2.0 * G * MGAL * contrast * g


def best(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    n, contrast = 1024, 2500.0
    Psi = np.asfortranarray(ellipse_body(n))  # the library's own layout: no copy in the call
    section = lsgrav.Section(n, n, 5.0, 10.0, 5.0, 10.0)
    rng = np.random.default_rng(5)
    width = n * section.dx
    stations = np.column_stack([rng.uniform(-0.2 * width, 1.2 * width, 500), rng.uniform(-300.0, 0.0, 500)])
    runs = column_runs(Psi)
    ours = lsgrav.section_gravity(Psi, section, stations, contrast, "binary")
    peer = numpy_gravity(section, Psi, stations, contrast)
    deviation = np.max(np.abs(ours - peer)) / np.max(np.abs(peer))
    print(f"sectionGravity, {n}^2 cells, {len(runs[0])} column runs, 500 irregular stations, 1 thread")
    print(f"largest difference / largest value: {deviation:.1e}")
    rounds = []
    for _ in range(3):  # interleaved: both see the same load of a shared machine
        t_ours = best(lambda: lsgrav.section_gravity(Psi, section, stations, contrast, "binary"), 5)
        t_peer = best(lambda: numpy_gravity(section, Psi, stations, contrast), 2)
        rounds.append((t_ours, t_peer))
    pairs = len(runs[0]) * len(stations)
    print("| round | lsgrav [ms] | numpy peer [ms] | lsgrav per run-station pair [ns] | numpy / lsgrav |")
    print("|---:|---:|---:|---:|---:|")
    for k, (t_ours, t_peer) in enumerate(rounds):
        print(f"| {k + 1} | {1e3 * t_ours:.1f} | {1e3 * t_peer:.1f} | {1e9 * t_ours / pairs:.0f} | "
              f"{t_peer / t_ours:.1f}x |")
    if deviation > 1e-12:
        raise SystemExit("the numpy peer and section_gravity disagree")


if __name__ == "__main__":
    main()
