"""Fixtures of the Python tests: Octave with the built modules, and the files it writes."""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = pathlib.Path(os.environ.get("LSGRAV_SOURCE_DIR", HERE.parents[1]))
CLASSES = {"double": np.float64, "int32": np.int32, "logical": np.bool_, "char": np.uint8}


def run_octave(code, cwd):
    """Runs code in octave-cli with the modules, inst/ and the tests' Octave helpers on the
    path; skips the test when Octave or the built modules are not there."""
    octave = shutil.which("octave-cli")
    mex_dir = os.environ.get("LSGRAV_MEX_DIR", "")
    if octave is None:
        pytest.skip("octave-cli is not installed: the comparison with the Octave modules needs it")
    if not mex_dir:
        pytest.skip("the MEX modules are not built (LSGRAV_MEX_DIR is empty)")
    path = "".join(f"addpath('{p}'); " for p in (mex_dir, SOURCE_DIR / "inst", HERE / "octave"))
    done = subprocess.run([octave, "--norc", "--quiet", "--no-history", "--eval", path + code],
                          cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def read_arrays(folder):
    """The arrays written by writeArrays.m: {key: array}, each M x N column-major
    (a struct's fields under "<key>.<field>")."""
    folder = pathlib.Path(folder)
    arrays = {}
    for line in (folder / "manifest.txt").read_text().splitlines():
        key, cls, rows, cols = line.split()
        values = np.fromfile(folder / f"{key}.bin", dtype=CLASSES[cls])
        if cls == "char":  # a text, as Octave writes it: one byte a character
            arrays[key] = values.tobytes().decode()
            continue
        arrays[key] = values.reshape((int(rows), int(cols)), order="F")
    return arrays


@pytest.fixture(scope="session")
def octave():
    return run_octave
