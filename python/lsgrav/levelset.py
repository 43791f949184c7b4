"""The narrow-band level-set engine: the band, its first construction, the front step,
the refresh, and the zero-level-set points."""
from dataclasses import dataclass, fields
from typing import Optional

import numpy as np
from numpy.typing import ArrayLike

from . import _core

_FIELD_TYPES = {"int": int, "float": float, "optional float": Optional[float], "ndarray": np.ndarray}

@dataclass(eq=False)
class Band:
    """A narrow band around the zero level set of ``Psi``: the band structure of the
    Octave modules, field for field, with the same meanings and 0-based numbers. The fields
    are spelled in snake_case; each one's name in the Octave structure (the seed's) is given
    in its description.

    M x N is the grid size and nB the band size. Pixel ``k = r + c*M``.

    Attributes
    ----------
    bw : int
        Band width: layers 0 ... bw around the front.
    alpha : float
        Curvature weight (>= 0).
    dt : float or None
        Step: the largest change of ``Psi`` in one step is ``2*dt`` pixels. ``None``
        after :func:`band_refresh` (as the Octave structure has no ``dt`` then); set it
        before the next :func:`front_step`.
    head_locs : ndarray of int32, shape (bw+2,)
        Octave's ``headLocs``. Start of each layer in ``indices``; the last entry is nB.
    indices : ndarray of int32, shape (nB,)
        Pixel number of each band position, layer 0 first.
    vel_ext_ind : ndarray of int32, shape (nB,)
        Octave's ``velExtInd``. Layer 0: number of the nearest curve point; outer layers:
        band position of the parent pixel; -1: none.
    pert_ext : ndarray of float64, shape (P,)
        Octave's ``pertExt``. After :func:`front_step`: the amount subtracted from ``Psi``
        at each band position of the band before the step.
    changed_ind : ndarray of int32, shape (Q,)
        Octave's ``changedInd``. Pixels whose inside/outside state (``Psi > 0`` or not)
        changed in the call that returned the band, each once. Ignored on input.
    curve_pts : ndarray of float64, shape (K, 2)
        Octave's ``curvePts``. Zero-level-set points ``[row, col]``, 0-based, in pixel
        units.
    Psi : ndarray of float64, shape (M, N)
        The level-set grid (column-major); band pixels hold signed distances in pixels.
    loc_nb : ndarray of int32, shape (M, N)
        Octave's ``locNB``. Band position of each pixel, -1 outside the band.

    The fields bw, alpha, dt, indices and Psi have the same names in Octave.
    """

    # The fields in the structure's order, from the compiled core's table of band fields.
    __annotations__ = {name: _FIELD_TYPES[kind] for name, kind in _core.band_fields()}

    def __repr__(self):
        M, N = np.shape(self.Psi)
        return (f"Band({M} x {N} grid, bw={self.bw}, alpha={self.alpha}, dt={self.dt}, "
                f"{len(self.indices)} band pixels, {len(self.curve_pts)} curve points, "
                f"{len(self.changed_ind)} changed)")

    def copy(self) -> "Band":
        """A deep copy: every array copied."""
        return Band(**{f.name: (np.copy(getattr(self, f.name))
                                if isinstance(getattr(self, f.name), np.ndarray)
                                else getattr(self, f.name)) for f in fields(self)})


def band_init(Psi: ArrayLike, bw: int, alpha: float, dt: float,
              curve_pts: Optional[ArrayLike] = None) -> "Band":
    """Build the first band around the zero level set of a bare grid.

    Parameters
    ----------
    Psi : array_like, shape (M, N)
        Level-set grid, finite, negative inside the body. A 1-D array is one column.
    bw : int
        Band width: a whole number of layers >= 0 (2.5 is refused, not rounded).
    alpha : float
        Curvature weight, finite and >= 0.
    dt : float
        Step, finite and >= 0: the largest change of ``Psi`` per step is ``2*dt`` pixels.
    curve_pts : array_like, shape (K, 2), optional
        Zero-level-set points ``[row, col]``, 0-based. Without them the zero crossings
        of the band's own ``Psi`` along the grid edges are taken, so that
        :func:`front_step` accepts the band as it stands.

    Returns
    -------
    Band
        With ``dt``; ``changed_ind`` is empty.

    Raises
    ------
    TypeError, ValueError
        For a bad argument, with the text of the Octave module ``bandInit``.

    Examples
    --------
    >>> import numpy as np, lsgrav
    >>> r, c = np.mgrid[0:40, 0:60]
    >>> band = lsgrav.band_init(np.hypot(r - 20, c - 30) - 10, 3, 0.5, 1.0)
    >>> band.Psi.shape
    (40, 60)
    """
    return Band(**_core.band_init(Psi, bw, alpha, dt, curve_pts))


def front_step(band: "Band", perturbation: ArrayLike) -> "Band":
    """Move the front one time step.

    Each layer-0 pixel takes the speed of its nearest curve point, the speeds are copied
    outward over the band, ``Psi`` is advanced over the band so that its largest change
    is ``2*dt`` pixels, and the band is rebuilt around the new zero level set.

    Parameters
    ----------
    band : Band
        A band with ``dt`` (from :func:`band_init` or :func:`front_step`). It is not
        changed.
    perturbation : array_like of float, shape (K,)
        Speed at each curve point (row j of ``band.curve_pts``); any shape holding at
        least K finite values. A positive speed grows the body.

    Returns
    -------
    Band
        The new band, with ``dt``. ``changed_ind`` lists the pixels that changed between
        inside and outside; ``curve_pts`` is passed through unchanged (set it from
        :func:`zero_level_set` before the next step).

    Raises
    ------
    TypeError, ValueError
        When the band or the speeds are refused, with the text that the Octave module
        ``frontStep`` prints (which returns ``[]`` instead and waits for a key; this
        function never prints or waits).
    EngineError
        When an engine operation fails inside the step.
    """
    return Band(**_core.front_step(band, perturbation))


def band_refresh(band: "Band") -> "Band":
    """Rebuild the band around the current front.

    Parameters
    ----------
    band : Band
        ``dt`` is not read.

    Returns
    -------
    Band
        With ``dt = None``, as the Octave module returns no ``dt``: set
        ``band.dt = dt`` before the next :func:`front_step`. ``changed_ind`` is usually
        empty; it lists a pixel whose exact 0 the rebuilt band turns positive.

    Raises
    ------
    TypeError, ValueError
        When the band is refused, with the text of the Octave module ``bandRefresh``.
    EngineError
        When the refresh fails.
    """
    return Band(**_core.band_refresh(band))


def zero_level_set(Psi: ArrayLike) -> np.ndarray:
    """Points where the zero level set crosses the edges of the grid.

    The rule of the engine's own curve points: on every edge between two neighbouring
    pixels, one with ``Psi < 0`` and one with ``Psi >= 0``, the point where the straight
    line through their two values reaches 0. A crossing between pixels valued -1 and 3
    lies 1/4 of the way from the first. The points are listed pixel by pixel in
    column-major order, for each pixel first its edge to the next row, then its edge to
    the next column. Each point appears once.

    Octave's ``zeroLevelSet`` takes the points of ``contourc``: the same points on
    edges whose values are not exactly 0, in contour order, with a closed contour's
    first point repeated at its end.

    Parameters
    ----------
    Psi : array_like, shape (M, N)
        Level-set grid; a 1-D array is one column.

    Returns
    -------
    ndarray of float64, shape (K, 2)
        ``[row, col]``, 0-based pixel coordinates; shape (0, 2) when there is no
        crossing.
    """
    psi = np.asarray(Psi)
    if psi.dtype.kind not in "biuf" or psi.size == 0 or psi.ndim > 2:
        raise TypeError("zeroLevelSet: Psi must be a non-empty real numeric M x N matrix")
    psi = psi.astype(np.float64).reshape(psi.shape[0], -1)
    M, N = psi.shape
    pieces = []
    # Edge (r, c) -> (r + 1, c) and (r, c) -> (r, c + 1), numbered by the first pixel.
    for axis, (dr, dc) in enumerate(((1, 0), (0, 1))):
        a = psi[:M - dr, :N - dc]
        b = psi[dr:, dc:]
        r, c = np.nonzero((a < 0) != (b < 0))
        t = -a[r, c] / (b[r, c] - a[r, c])
        k = r + c * M
        pieces.append((2 * k + axis, r + t * dr, c + t * dc))
    order = np.concatenate([p[0] for p in pieces])
    points = np.column_stack([np.concatenate([p[1] for p in pieces]),
                              np.concatenate([p[2] for p in pieces])])
    return np.asfortranarray(points[np.argsort(order, kind="stable")]).reshape(-1, 2)
