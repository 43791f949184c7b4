"""Results as labelled data: xarray Datasets with coordinates in metres, the units and the
options as attributes, for ``to_netcdf`` and for xarray's own selection and plotting.
xarray is imported only here, when a Dataset is asked for."""
from typing import Any

import numpy as np


def _grid_coordinates(section, shape):
    """z and x of the cell centres (m, z positive down) and their unit: a Section's, or
    the seed model's gridinfo (rows 0 and M-1, columns 0 and N-1) in its own unit."""
    M, N = shape
    if hasattr(section, "z"):
        return section.z, section.x, "m"
    info = np.asarray(section, dtype=np.float64).ravel()
    return np.linspace(info[0], info[1], M), np.linspace(info[2], info[3], N), "gridinfo unit"


def _attribute(value):
    """A value NetCDF can keep as an attribute: numbers, texts and arrays of numbers;
    booleans as 0/1."""
    if isinstance(value, (bool, np.bool_)):
        return int(value)
    if isinstance(value, (int, float, str, np.integer, np.floating)):
        return value
    array = np.asarray(value)
    if array.dtype.kind in "biuf" and array.ndim <= 1:
        return array.astype(np.float64 if array.dtype.kind == "f" else np.int64)
    return None


def _options(options):
    """The options that NetCDF can keep, as attributes ``option_<name>``."""
    kept = {f"option_{name}": _attribute(value) for name, value in (options or {}).items()}
    return {name: value for name, value in kept.items() if value is not None}


def _grid(z, x, unit):
    return {"z": ("z", z, {"units": unit, "long_name": "depth of the cell centre", "positive": "down"}),
            "x": ("x", x, {"units": unit, "long_name": "position of the cell centre along the profile"})}


def inversion_dataset(result: Any) -> Any:
    """An :class:`~lsgrav.InversionResult` as an ``xarray.Dataset``.

    Variables: ``psi`` and ``inside`` on (z, x); ``predicted`` on (station, component)
    with the stations' ``station_x`` and ``station_z``; ``chi2`` and ``mass`` on
    ``iteration`` (0 is the start), ``dt`` on ``step``. Attributes: the stop reason,
    iterations, target chi^2, data used, model, coverage, contrast, run time, and the
    options given to :func:`lsgrav.invert`.
    """
    import xarray
    z, x, unit = _grid_coordinates(result.section, result.Psi.shape)
    predicted = np.asarray(result.predicted)
    components = ["gz", "gx"][:predicted.shape[1]]
    coordinates = {**_grid(z, x, unit), "component": ("component", components),
                   "iteration": ("iteration", np.arange(len(result.chi2))),
                   "step": ("step", np.arange(1, len(result.dt) + 1))}
    variables = {
        "psi": (("z", "x"), result.Psi, {"units": "cell", "long_name": "level set, negative inside"}),
        "inside": (("z", "x"), result.Psi <= 0, {"long_name": "cell inside the body (psi <= 0)"}),
        "predicted": (("station", "component"), predicted, {"units": "mGal", "long_name": "predicted data"}),
        "chi2": ("iteration", result.chi2, {"long_name": "chi^2 at the start and after each step"}),
        "mass": ("iteration", result.mass, {"units": "kg/m", "long_name": "anomalous mass per metre"}),
        "dt": ("step", result.dt, {"long_name": "dt of each accepted step"}),
    }
    if result.stations is not None:
        stations = np.asarray(result.stations, dtype=np.float64)
        variables["station_x"] = ("station", stations[:, 0], {"units": "m"})
        variables["station_z"] = ("station", stations[:, 1], {"units": "m", "positive": "down"})
    attributes = {"stop_reason": result.stop_reason, "iterations": result.iterations,
                  "target_chi2": result.target_chi2, "data_used": result.data_used, "model": result.model,
                  "coverage": result.coverage, "contrast": result.contrast, "contrast_units": "kg/m^3",
                  "seconds": result.seconds}
    attributes.update(_options(result.options))
    return xarray.Dataset(variables, coords=coordinates, attrs=attributes)


def ensemble_dataset(ensemble: Any) -> Any:
    """An :class:`~lsgrav.ensemble.EnsembleResult` as an ``xarray.Dataset``.

    Variables: ``probability`` on (z, x); ``inside`` on (member, z, x) (False for a
    failed member); ``fits``, ``final_chi2``, ``final_mass``, ``iterations``,
    ``stop_reason`` and ``error`` (the text of a failed member's error, else empty) on
    ``member``, labelled by the members' labels. Attributes: the profile, the members
    that fit, the mass's mean and spread, and the contrast and options the members share
    (``option_<name>``; masks and other arrays of more than one dimension are left out).
    """
    import xarray
    shape = ensemble.probability.shape
    z, x, unit = _grid_coordinates(ensemble.section, shape)
    members = ensemble.members
    inside = np.array([m.inside if m.inside is not None else np.zeros(shape, bool) for m in members])

    def final(name):
        return np.array([getattr(m, name)[-1] if m.error is None else np.nan for m in members])

    variables = {
        "probability": (("z", "x"), ensemble.probability,
                        {"long_name": "fraction of the fitting members with the cell inside"}),
        "inside": (("member", "z", "x"), inside, {"long_name": "cell inside the member's body"}),
        "fits": ("member", np.array([m.fits for m in members])),
        "final_chi2": ("member", final("chi2")),
        "final_mass": ("member", final("mass"), {"units": "kg/m"}),
        "iterations": ("member", np.array([m.iterations for m in members])),
        "stop_reason": ("member", np.array([m.stop_reason for m in members], dtype=object)),
        "error": ("member", np.array(["" if m.error is None else f"{type(m.error).__name__}: {m.error}"
                                      for m in members], dtype=object)),
    }
    coordinates = {**_grid(z, x, unit),
                   "member": ("member", np.array([m.label for m in members], dtype=object))}
    attributes = {"profile": ensemble.profile, "fitted": ensemble.fitted, "mass_mean": ensemble.mass_mean,
                  "mass_spread": ensemble.mass_spread, "mass_units": "kg/m"}
    attributes.update(_options(ensemble.options))
    return xarray.Dataset(variables, coords=coordinates, attrs=attributes)
