"""From a survey to an inversion's inputs: a section of cells under the stations, and a
starting body, by the rules of Octave's ``lsgravSurveySection`` and ``lsgravStartModel``."""
import math
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from .errors import ArgumentValueError
from .section import Section


_ONLY_X = "the only option is 'x', [left right] in metres with left < right, for a slab or a half-space"


def _refuse(function, reason, text):
    raise ArgumentValueError(text, f"lsgrav:{function}:{reason}")


def _finite_number(value):
    return (isinstance(value, (int, float, np.integer, np.floating)) and not isinstance(value, bool)
            and math.isfinite(value))


def survey_section(stations: ArrayLike, depth: float, cell_size: Union[float, Sequence[float]],
                   padding: float = 0.0, top: Optional[float] = None) -> Tuple[Section, np.ndarray]:
    """A section of cells under a survey's stations, down to a depth.

    Parameters
    ----------
    stations : array_like, shape (S, 2)
        ``[x, z]`` in metres, z positive down (as :func:`lsgrav.read_stations` gives them).
    depth : float
        Depth in metres that the section must reach.
    cell_size : float or (dz, dx)
        Cell size in metres.
    padding : float, default 0
        Extra width in metres beyond the first and last station on each side, rounded up
        to whole cells.
    top : float, optional
        Depth of the section's top edge; by default the highest station's z.

    Returns
    -------
    section : Section
        Rows from the top edge down (centres at ``top + (r + 1/2)*dz``, the bottom edge at
        or just below ``depth``, at least 2 rows); columns placed so that the first
        station, less the padding, is a column centre.
    air : ndarray of bool, shape (rows, columns)
        Cells whose centre lies above the ground line through the stations (straight
        between stations, level beyond the ends): give it to :func:`lsgrav.invert` as
        ``outside``.

    Raises
    ------
    ArgumentValueError
        ``lsgrav:lsgravSurveySection:<reason>``: badStations, badDepth, badCellSize,
        badOption, tooLarge.
    """
    name = "lsgravSurveySection"
    s = np.asarray(stations)
    if (s.dtype.kind not in "biuf" or s.ndim != 2 or s.shape[1] != 2 or s.size == 0
            or not np.isfinite(s).all()):
        _refuse(name, "badStations", "stations must be a real S x 2 [x z] matrix of finite metres")
    s = s.astype(np.float64)
    size = np.asarray(cell_size)
    if (size.dtype.kind not in "biuf" or size.size not in (1, 2) or not np.isfinite(size).all()
            or (size <= 0).any()):
        _refuse(name, "badCellSize", "cellSize must be a positive size in metres, or [dz dx]")
    dz, dx = float(size.ravel()[0]), float(size.ravel()[-1])
    top = float(s[:, 1].min()) if top is None else top
    for option, value in (("padding", padding), ("top", top)):
        if not _finite_number(value):
            _refuse(name, "badOption", f'option "{option}" must be a finite number of metres')
    if padding < 0:
        _refuse(name, "badOption", "padding must be >= 0 metres")
    if not _finite_number(depth) or depth <= top:
        _refuse(name, "badDepth", f"depth must be a finite depth in metres below the top of the section "
                                  f"({top:g} m)")
    slack = 1e-9  # an exact multiple of the cell size gives no extra row or column
    rows = max(2, math.ceil((depth - top) / dz - slack))
    pad = math.ceil(padding / dx - slack)
    span = s[:, 0].max() - s[:, 0].min()
    columns = max(2, math.ceil(span / dx - slack) + 1 + 2 * pad)
    if rows * columns > 2 ** 31 - 1:
        _refuse(name, "tooLarge", f"{rows} x {columns} cells is more than a band can index (2^31 - 1); "
                                  "take larger cells")
    z = top + (np.arange(rows) + 0.5) * dz
    x = s[:, 0].min() + (np.arange(columns) - pad) * dx
    section = Section.from_centres(z, x)
    positions, group = np.unique(s[:, 0], return_inverse=True)
    shallowest = np.full(positions.size, np.inf)
    np.minimum.at(shallowest, group, s[:, 1])
    ground = np.interp(np.clip(x, positions[0], positions[-1]), positions, shallowest)
    return section, z[:, None] < ground[None, :]


def start_model(section: Section, kind: str, value: Any = None, x: Optional[Sequence[float]] = None, *,
                stations: Optional[ArrayLike] = None, contrast: Optional[float] = None,
                sigma: Optional[ArrayLike] = None, outside: Optional[ArrayLike] = None,
                inside: Optional[ArrayLike] = None, strike: float = math.inf) -> np.ndarray:
    """A starting body for :func:`lsgrav.invert`, in cell units (negative inside).

    Parameters
    ----------
    section : Section
    kind : {"data", "slab", "halfspace", "mask"}
        ``data``: the start :func:`lsgrav.invert` builds when ``start_psi`` is None, from
        ``value`` (the observed data) with ``stations``, ``contrast``, ``sigma``, ``outside``,
        ``inside`` and ``strike`` as :func:`lsgrav.invert` takes them: a smooth, depth-weighted
        density model between 0 and the contrast fitted to chi^2 = the number of data on a
        coarse grid, then bodies of its mass at its massive lobes (as Octave's
        ``lsgravStartModel``). ``slab``: the body fills the depths ``value = (top, bottom)``
        (m); ``halfspace``: everything below the depth ``value`` (m); ``mask``: ``value`` is
        a rows x columns array, nonzero inside.
    value
    x : (left, right), optional
        For a slab or a half-space: only from x = left to x = right (m).

    Returns
    -------
    ndarray, shape (rows, columns)
        For a slab or a half-space the signed distance to the nearest face in cells, so
        the zero level lies exactly at the depths given; for a mask the distance between
        cell centres less 1/2 (exact up to 10 cells from the boundary, held at -10 or 10
        beyond), so either coverage gives back the mask exactly.

    Raises
    ------
    ArgumentValueError
        ``lsgrav:lsgravStartModel:<reason>``: badValue, badKind, badMask, badOption,
        noBoundary; for ``data`` also noSigma, badSigma, sizesDisagree and noSignal (no body
        is needed to fit the data).
    """
    name = "lsgravStartModel"
    if isinstance(kind, str) and kind.lower() == "data":
        return data_start(section, value, stations, contrast, sigma, outside, inside, strike)["psi"]
    z = section.z[:, None] + np.zeros(section.columns)
    kind = kind.lower() if isinstance(kind, str) else ""
    if kind in ("slab", "halfspace"):
        count = 2 if kind == "slab" else 1
        v = np.asarray(value)
        if (v.dtype.kind not in "biuf" or v.size != count or not np.isfinite(v).all()
                or (count == 2 and v.ravel()[0] >= v.ravel()[1])):
            what = ("slab needs [top bottom] depths in metres with top < bottom" if count == 2
                    else "halfspace needs the depth of its top in metres")
            _refuse(name, "badValue", what)
        v = v.astype(np.float64).ravel()
        psi = (np.maximum((v[0] - z) / section.dz, (z - v[1]) / section.dz) if count == 2
               else (v[0] - z) / section.dz)
        if x is not None:
            r = np.asarray(x)
            if r.dtype.kind not in "biuf" or r.size != 2 or not np.isfinite(r).all() or r[0] >= r[1]:
                _refuse(name, "badOption", _ONLY_X)
            X = section.x[None, :]
            psi = np.maximum(psi, np.maximum((r[0] - X) / section.dx, (X - r[1]) / section.dx))
    elif kind == "mask":
        inside = np.asarray(value)
        if (inside.dtype.kind not in "biuf" or inside.shape != (section.rows, section.columns)
                or np.isnan(inside).any()):
            _refuse(name, "badMask", f"the mask must be a {section.rows} x {section.columns} logical matrix "
                                     "(the section's size)")
        if x is not None:
            _refuse(name, "badOption", _ONLY_X)
        psi = _mask_level_set(inside != 0)
    else:
        _refuse(name, "badKind", "the kind of start must be 'data', 'slab', 'halfspace' or 'mask'")
    if not (psi <= 0).any() or not (psi > 0).any():
        what = "every cell is inside" if (psi <= 0).any() else "no cell is inside"
        _refuse(name, "noBoundary", f"the start has no boundary in the section ({what}): it must hold some "
                                    "cells inside and some outside")
    return np.asfortranarray(psi)


def data_start(section: Section, observed: ArrayLike, stations: ArrayLike, contrast: float, sigma: ArrayLike,
               outside: Optional[ArrayLike] = None, inside: Optional[ArrayLike] = None,
               strike: float = math.inf) -> np.ndarray:
    """The start from the data and the smooth model it came from: a dict of ``psi``,
    ``density`` (the fraction of the contrast), ``smooth_mass`` (kg/m), ``chi2`` and
    ``data_used``."""
    if sigma is None:
        _refuse("lsgravStartModel", "noSigma",
                "'sigma' is required: the standard deviation of each datum (> 0)")
    observed = np.asarray(observed, dtype=np.float64)
    if observed.ndim == 1:
        observed = observed[:, None]
    sigma = np.asarray(sigma, dtype=np.float64)
    if sigma.ndim == 1 and sigma.size == observed.shape[0] and sigma.size > 1:
        sigma = sigma[:, None]
    return _core.data_start(observed, section, contrast, sigma, outside, inside, float(strike),
                            stations)


def _mask_level_set(inside, reach=10):
    """Distance in cells from each centre to the nearest centre of the other kind, less 1/2,
    negative inside; offsets up to ``reach`` cells are searched."""
    M, N = inside.shape
    padded = -np.ones((M + 2 * reach, N + 2 * reach), np.int8)  # -1: beyond the section
    padded[reach:reach + M, reach:reach + N] = inside
    kind = inside.astype(np.int8)
    nearest = np.full((M, N), reach + 0.5)
    for di in range(-reach, reach + 1):
        for dj in range(-reach, reach + 1):
            distance = math.hypot(di, dj)
            if distance == 0 or distance > reach:
                continue
            neighbour = padded[reach + di:reach + di + M, reach + dj:reach + dj + N]
            other = (neighbour != kind) & (neighbour >= 0)
            nearest[other] = np.minimum(nearest[other], distance)
    psi = nearest - 0.5
    psi[inside] = -psi[inside]
    return psi
