"""The seed gravity modules: the attraction of the body's pixels as point masses at one
station per column, and its update for the pixels that changed in a step."""
from typing import Optional

import numpy as np
from numpy.typing import ArrayLike

from . import _core


def field_from_level(Psi: ArrayLike, rhos: ArrayLike, gridinfo: ArrayLike,
                     cacheRinv3: Optional[ArrayLike] = None) -> np.ndarray:
    """Gravity of the body at the N stations, one above each column.

    Each pixel inside the body (``Psi <= 0``) adds ``F*rho*X/r**3`` to column 0 and
    ``F*rho*H/r**3`` to column 1, where X and H are its row-axis and column-axis offsets
    from the station, ``r = hypot(X, H)`` and ``F = 6.67e-11/(drow*dcol)``.

    Parameters
    ----------
    Psi : array_like, shape (M, N)
        Level-set grid, M >= 2 and N >= 2.
    rhos : array_like, shape (>= 2,)
        ``[rhoOutside, rhoInside]``; only ``rhoInside`` counts here.
    gridinfo : array_like, shape (>= 8,)
        Row coordinates of rows 0 and M-1, column coordinates of columns 0 and N-1,
        the station line's offset (added to a pixel's row coordinate), unused, and the
        column coordinates of the first and last stations, in one unit of length.
    cacheRinv3 : array_like, shape (M, >= columns read), optional
        Kernel cache of the cached sum; the result is that of the cached form.

    Returns
    -------
    ndarray of float64, shape (N, 2)
        Column 0: attraction along the row axis; column 1: along the column axis.

    Raises
    ------
    TypeError, ValueError
        With the texts of the Octave module ``fieldFromLevel``.
    """
    return _core.field_from_level(Psi, rhos, gridinfo, cacheRinv3)


def field_delta_band(prevValues: ArrayLike, changedList: ArrayLike, Psi: ArrayLike, rhos: ArrayLike,
                     gridinfo: ArrayLike) -> np.ndarray:
    """``prevValues`` updated for the pixels in ``changedList``.

    Each listed pixel adds (now inside) or removes (now outside) its attraction with
    the contrast ``rhos[1] - rhos[0]``.

    Parameters
    ----------
    prevValues : array_like, shape (N, 2)
        The gravity before the change (from :func:`field_from_level` or this function).
    changedList : array_like of int, shape (Q,)
        0-based pixel numbers ``k = r + c*M``, e.g. ``band.changed_ind``.
    Psi, rhos, gridinfo
        As for :func:`field_from_level`; ``Psi`` is the grid after the change.

    Returns
    -------
    ndarray of float64, shape (N, 2)

    Raises
    ------
    TypeError, ValueError
        With the texts of the Octave module ``fieldDeltaBand``.
    """
    return _core.field_delta_band(prevValues, changedList, Psi, rhos, gridinfo)
