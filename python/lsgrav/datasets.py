"""The example data shipped with the package."""
import pathlib
from typing import Any

from .stations import read_stations

_DATA = pathlib.Path(__file__).resolve().parent / "data"


def two_bodies_file() -> pathlib.Path:
    """The path of the example survey ``twoBodies.csv``: 70 stations over hilly ground
    (x and elevation in m, gz and sigma in uGal, one reading missing) above two bodies of
    contrast 350 kg/m^3, the survey of the gallery's two-bodies example."""
    return _DATA / "twoBodies.csv"


def two_bodies(as_frame: bool = False) -> Any:
    """The example survey, as :func:`lsgrav.read_stations` reads it.

    Parameters
    ----------
    as_frame : bool, default False
        Return one pandas DataFrame (see :func:`lsgrav.read_stations`) instead of arrays.

    Returns
    -------
    stations : ndarray, shape (S, 2)
        ``[x, z]`` in metres, z positive down.
    observed : ndarray, shape (S, 1)
        gz in mGal, NaN where the reading is missing.
    sigma : ndarray, shape (S, 1)
        Standard deviations in mGal.

    Examples
    --------
    >>> stations, observed, sigma = lsgrav.datasets.two_bodies()
    >>> section, air = lsgrav.survey_section(stations, 150, 10, padding=100)
    """
    return read_stations(two_bodies_file(), as_frame=as_frame)
