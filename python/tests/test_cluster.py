"""A separate scheduler and worker processes on 127.0.0.1, as on a cluster: every worker
that holds the problem is killed, one after the other, and the ensemble finishes with
every member once a new worker joins, equal to the serial run."""
import json
import os
import pathlib
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

from lsgrav import ensemble
from test_ensemble import disc_problem

distributed = pytest.importorskip("distributed")


class Processes:
    """The scheduler and workers of one test, ended with it."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.started = []
        self.env = {**os.environ, "LSGRAV_NUM_THREADS": "1", "PYTHONDONTWRITEBYTECODE": "1"}

    def start(self, *arguments):
        log = open(self.folder / f"process-{len(self.started)}.log", "w")
        process = subprocess.Popen([sys.executable, "-m", "dask", *arguments, "--host", "127.0.0.1",
                                    "--no-dashboard"], stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env=self.env)
        self.started.append(process)
        return process

    def worker(self, scheduler_file):
        return self.start("worker", "--scheduler-file", str(scheduler_file), "--nthreads", "1", "--no-nanny")

    def end(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
            process.wait(timeout=30)


def _overran(signum, frame):
    raise TimeoutError("the ensemble did not finish within 120 s")


@pytest.fixture
def processes(tmp_path):
    started = Processes(tmp_path)
    yield started
    started.end()


def test_every_worker_lost_then_a_new_one(processes, tmp_path):
    signal.signal(signal.SIGALRM, _overran)
    signal.alarm(120)  # the whole test, so that a lost run fails instead of waiting
    try:
        scheduler_file = tmp_path / "scheduler.json"
        processes.start("scheduler", "--port", "0", "--scheduler-file", str(scheduler_file))
        first, second = processes.worker(scheduler_file), processes.worker(scheduler_file)
        while not scheduler_file.exists() or not scheduler_file.read_text():
            time.sleep(0.1)
        assert json.loads(scheduler_file.read_text())["address"].startswith("tcp://127.0.0.1:")
        problem = disc_problem()
        members = ensemble.noise_members(problem, 10)
        serial = {m.label: m for m in ensemble.run_serial(members).members}
        with distributed.Client(scheduler_file=str(scheduler_file)) as client:
            client.wait_for_workers(2)
            finished = {}
            for result in ensemble.as_completed(ensemble.submit(members, client)):
                finished[result.label] = result
                if len(finished) == 1:
                    first.kill()
                elif len(finished) == 2:
                    second.kill()
                    processes.worker(scheduler_file)
            assert first.wait() and second.wait()  # both were killed while members were left
        assert set(finished) == set(serial)
        for label, result in finished.items():
            assert result.error is None, result.error
            np.testing.assert_array_equal(result.inside, serial[label].inside)
            np.testing.assert_array_equal(result.chi2, serial[label].chi2)
    finally:
        signal.alarm(0)
