"""Speed-up of lsgrav.ensemble on LocalClusters of 1, 2, 4 and 8 worker processes.

One fixed ensemble (noise realisations of the demo's two bodies, physical model) runs on
each cluster, started and warmed before the clock; the table gives the wall time of
ensemble.run and the speed-up over one worker, measured side by side in one run. Each
worker has one Dask thread and LSGRAV_NUM_THREADS=1.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_ensemble.py [--members 32]
"""
import argparse
import os
import time

import numpy as np
from distributed import Client

from lsgrav import ensemble
from lsgrav.demo import demo_model
from lsgrav.section import section_gravity


def demo_problem(rows, columns, iterations):
    section, stations, truth, start = demo_model(rows, columns)
    observed = section_gravity(truth, section, stations, 400.0, coverage="fractional")
    sigma = 0.01 * np.abs(observed).max()
    return ensemble.Problem(observed, stations, section, 400.0, start, sigma,
                            options={"max_iterations": iterations})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--members", type=int, default=32)
    parser.add_argument("--rows", type=int, default=100)
    parser.add_argument("--columns", type=int, default=200)
    parser.add_argument("--iterations", type=int, default=150)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    args = parser.parse_args()
    os.environ["LSGRAV_NUM_THREADS"] = "1"
    members = ensemble.noise_members(demo_problem(args.rows, args.columns, args.iterations), args.members)

    begun = time.perf_counter()
    serial = ensemble.run_serial(members)
    serial_seconds = time.perf_counter() - begun
    rows = []
    for n in args.workers:
        with ensemble.local_cluster(n) as cluster, Client(cluster) as client:
            client.wait_for_workers(n)
            ensemble.run(members[:n], client, progress=False)  # workers import lsgrav first
            begun = time.perf_counter()
            result = ensemble.run(members, client, progress=False)
            rows.append((n, time.perf_counter() - begun))
            same = all(np.array_equal(a.inside, b.inside) and np.array_equal(a.chi2, b.chi2)
                       for a, b in zip(result.members, serial.members))
            assert same, "the cluster's results differ from the serial run"
    print(f"ensemble of {args.members} inversions, {args.rows} x {args.columns} cells, "
          f"{len(members[0].problem.stations)} stations, at most {args.iterations} iterations; "
          f"{os.cpu_count()} cores")
    print(f"serial in one process: {serial_seconds:.2f} s "
          f"({serial_seconds / args.members * 1000:.0f} ms per member)")
    print("| worker processes | wall time (s) | speed-up over 1 worker | efficiency |")
    print("|---:|---:|---:|---:|")
    base = rows[0][1]
    for n, seconds in rows:
        print(f"| {n} | {seconds:.2f} | {base / seconds:.2f} | {base / seconds / n:.0%} |")


if __name__ == "__main__":
    main()
