"""The Python functions against the Octave modules on the same inputs: Octave runs a table
of grids through every module (tests/octave/writeParityCases.m) and writes each call's
arguments and result; every call is replayed here and must give the identical result."""
import numpy as np
import pytest

import lsgrav
from conftest import read_arrays

# The Band's fields and the Octave structure's names of them.
BAND_FIELDS = {"bw": "bw", "alpha": "alpha", "dt": "dt", "head_locs": "headLocs", "indices": "indices",
               "vel_ext_ind": "velExtInd", "pert_ext": "pertExt", "changed_ind": "changedInd",
               "curve_pts": "curvePts", "Psi": "Psi", "loc_nb": "locNB"}


@pytest.fixture(scope="module")
def recorded(octave, tmp_path_factory):
    folder = tmp_path_factory.mktemp("parity")
    octave(f"writeParityCases('{folder}')", folder)
    arrays = read_arrays(folder)
    calls = [line.split() for line in (folder / "calls.txt").read_text().splitlines()]
    return arrays, calls


def octave_value(arrays, key):
    """An argument as Octave held it: an array, or a struct's fields as a Band."""
    if key in arrays:
        return arrays[key]
    fields = {name[len(key) + 1:]: value for name, value in arrays.items()
              if name.startswith(key + ".")}
    if "z0" in fields:
        return lsgrav.Section(**{name: value[0, 0] for name, value in fields.items()})
    scalars = {name: float(fields.pop(name)[0, 0]) for name in ("bw", "alpha", "dt") if name in fields}
    scalars["bw"] = int(scalars["bw"])
    vectors = {name: value.ravel(order="F") if name not in ("curvePts", "Psi", "locNB") else value
               for name, value in fields.items()}
    python_name = {octave: python for python, octave in BAND_FIELDS.items()}
    fields = {"dt": None, **scalars, **vectors}
    return lsgrav.Band(**{python_name[name]: value for name, value in fields.items()})


def with_options(function, fixed):
    """The Python function called with Octave's trailing 'name', value pairs as keywords."""
    def call(*args):
        options = dict(zip(args[fixed::2], args[fixed + 1::2]))
        keywords = {k: v if isinstance(v, str) else v[0, 0] for k, v in options.items()}
        return function(*args[:fixed], **keywords)
    return call


PYTHON_FUNCTION = {"bandInit": lsgrav.band_init, "frontStep": lsgrav.front_step,
                   "bandRefresh": lsgrav.band_refresh, "fieldFromLevel": lsgrav.field_from_level,
                   "fieldDeltaBand": lsgrav.field_delta_band,
                   "sectionGravity": with_options(lsgrav.section_gravity, 4),
                   "sectionGravityDelta": with_options(lsgrav.section_gravity_delta, 7)}


def test_every_recorded_call_gives_the_modules_result(recorded):
    arrays, calls = recorded
    replayed = set()
    for call_id, module, count in calls:
        if module not in PYTHON_FUNCTION:
            continue
        args = [octave_value(arrays, f"{call_id}.in{k}") for k in range(1, int(count) + 1)]
        if module == "bandInit":  # bw, alpha and dt as the Python numbers a user gives
            args[1:4] = [int(args[1][0, 0]), float(args[2][0, 0]), float(args[3][0, 0])]
        result = PYTHON_FUNCTION[module](*args)
        expected = octave_value(arrays, f"{call_id}.out")
        if isinstance(expected, lsgrav.Band):
            for name in BAND_FIELDS:
                got, want = getattr(result, name), getattr(expected, name)
                if isinstance(want, np.ndarray):
                    assert got.dtype == want.dtype and got.shape == want.shape, (call_id, name)
                    np.testing.assert_array_equal(got, want, err_msg=f"{call_id}: {name}")
                else:
                    assert got == want, (call_id, name, got, want)
        else:
            np.testing.assert_array_equal(result, expected, err_msg=call_id)
        replayed.add(module)
    assert replayed == set(PYTHON_FUNCTION)


def test_zero_level_set_gives_the_contour_points(recorded):
    """Same points as contourc on grids without exact zeros, each once."""
    arrays, calls = recorded
    for call_id, module, _ in calls:
        if module != "zeroLevelSet":
            continue
        ours = lsgrav.zero_level_set(arrays[f"{call_id}.in1"])
        theirs = np.unique(np.round(arrays[f"{call_id}.out"], 12), axis=0)
        np.testing.assert_allclose(np.unique(np.round(ours, 12), axis=0), theirs, atol=1e-12,
                                   err_msg=call_id)
