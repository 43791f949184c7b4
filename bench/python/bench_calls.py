"""The Python functions against the Octave modules on the same inputs: median wall time of
20 calls each, measured side by side in one run (Octave in a child process).

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_calls.py [--mex build/mex]

front_step chains 20 steps of a 1024 x 1024 disk of radius 350 (bw 4); field_from_level
and section_gravity take that grid with one station per column.
"""
import argparse
import pathlib
import subprocess
import time

import numpy as np

import lsgrav

ROOT = pathlib.Path(__file__).resolve().parents[2]
OCTAVE = """
[c, r] = meshgrid (0:1023, 0:1023);
s = bandInit (hypot (r - 512, c - 512) - 350, 4, 0.05, 0.5);
speed = ones (rows (s.curvePts), 1);
section = lsgravSection ((0:1023)' * 10 + 5, (0:1023) * 10 + 5);
stations = [section.x0 + section.dx * (0:1023)', zeros(1024, 1)];
gridinfo = [0 1023 0 1023 1 0 0 1023];
t = zeros (20, 3);
s = frontStep (s, speed);
for i = 1:20
  tic; s = frontStep (s, speed); t(i, 1) = toc;
  tic; g = fieldFromLevel (s.Psi, [0 400], gridinfo); t(i, 2) = toc;
  tic; g = sectionGravity (s.Psi, section, stations, 400); t(i, 3) = toc;
end
printf ('%.6f %.6f %.6f\\n', median (t));
"""


def python_times():
    r, c = np.mgrid[0:1024, 0:1024]
    band = lsgrav.band_init(np.hypot(r - 512, c - 512) - 350.0, 4, 0.05, 0.5)
    speed = np.ones(len(band.curve_pts))
    section = lsgrav.Section.from_centres(np.arange(1024) * 10 + 5, np.arange(1024) * 10 + 5)
    stations = np.column_stack([section.x, np.zeros(1024)])
    gridinfo = [0, 1023, 0, 1023, 1, 0, 0, 1023]
    band = lsgrav.front_step(band, speed)
    times = np.zeros((20, 3))
    for i in range(20):
        t = time.perf_counter()
        band = lsgrav.front_step(band, speed)
        times[i, 0] = time.perf_counter() - t
        t = time.perf_counter()
        lsgrav.field_from_level(band.Psi, [0, 400], gridinfo)
        times[i, 1] = time.perf_counter() - t
        t = time.perf_counter()
        lsgrav.section_gravity(band.Psi, section, stations, 400.0, "binary")
        times[i, 2] = time.perf_counter() - t
    return np.median(times, axis=0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mex", default=str(ROOT / "build" / "mex"))
    args = parser.parse_args()
    code = f"addpath('{args.mex}'); addpath('{ROOT / 'inst'}'); " + OCTAVE
    done = subprocess.run(["octave-cli", "--norc", "--quiet", "--no-history", "--eval", code],
                          capture_output=True, text=True, stdin=subprocess.DEVNULL, check=True)
    octave = np.array([float(v) for v in done.stdout.split()])
    python = python_times()
    print("1024 x 1024 grid, median of 20 calls, measured in one run")
    print("| call | Python | Octave module | Python / Octave |")
    print("|---|---:|---:|---:|")
    for name, p, o in zip(("front_step / frontStep", "field_from_level / fieldFromLevel",
                           "section_gravity / sectionGravity"), python, octave):
        print(f"| {name} | {p * 1e3:.1f} ms | {o * 1e3:.1f} ms | {p / o:.2f} |")


if __name__ == "__main__":
    main()
