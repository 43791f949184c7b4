"""Speed-up of lsgrav.ensemble over the plain serial loop, on threads of one process and on
LocalClusters of worker processes.

One fixed ensemble (noise realisations of the demo's two bodies, physical model) runs as
the serial loop (ensemble.run_serial: one member after another, each with every core for
its gravity sums), on pools of threads in this process (ensemble.run(threads=n), each
thread with its share of the cores), and on LocalClusters of n worker processes with one
thread each (started and warmed before the clock), side by side in one run. Every run's
results are checked equal to the serial loop's, bit for bit.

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


def check(result, serial):
    same = all(np.array_equal(a.inside, b.inside) and np.array_equal(a.chi2, b.chi2)
               for a, b in zip(result.members, serial.members))
    assert same, "the results differ from the serial loop's"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--members", type=int, default=32)
    parser.add_argument("--rows", type=int, default=100)
    parser.add_argument("--columns", type=int, default=200)
    parser.add_argument("--iterations", type=int, default=150)
    parser.add_argument("--workers", type=int, nargs="+", default=[4, 8, 15])
    args = parser.parse_args()
    members = ensemble.noise_members(demo_problem(args.rows, args.columns, args.iterations), args.members)

    ensemble.run_serial(members[:1])  # warm: the kernels' first use
    begun = time.perf_counter()
    serial = ensemble.run_serial(members)
    rows = [("serial loop", "1 process", time.perf_counter() - begun)]
    for n in args.workers:
        begun = time.perf_counter()
        check(ensemble.run(members, threads=n, progress=False), serial)
        rows.append(("threads", f"{n} threads", time.perf_counter() - begun))
    for n in args.workers:
        with ensemble.local_cluster(n) as cluster, Client(cluster, set_as_default=False) as client:
            client.wait_for_workers(n)
            ensemble.run(members[:n], client, progress=False)  # workers import lsgrav first
            begun = time.perf_counter()
            check(ensemble.run(members, client, progress=False), serial)
            rows.append(("Dask LocalCluster", f"{n} processes", time.perf_counter() - begun))
    print(f"ensemble of {args.members} inversions, {args.rows} x {args.columns} cells, "
          f"{len(members[0].problem.stations)} stations, at most {args.iterations} iterations; "
          f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} at the end")
    print("| run | workers | wall time (s) | speed-up over the serial loop |")
    print("|---|---|---:|---:|")
    base = rows[0][2]
    for way, workers, seconds in rows:
        print(f"| {way} | {workers} | {seconds:.2f} | {base / seconds:.2f} |")


if __name__ == "__main__":
    main()
