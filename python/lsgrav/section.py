"""The physical model: gravity in mGal of a body in a vertical section of rectangular
cells, each cell's attraction the closed-form integral over the whole cell (2-D, or a
prism of finite strike length for 2.5-D), at stations anywhere."""
import math
from dataclasses import dataclass
from typing import Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from .errors import ArgumentTypeError, ArgumentValueError

G = 6.6743e-11
"""Newton's constant used by the model, m^3 kg^-1 s^-2."""


@dataclass(frozen=True)
class Section:
    """A vertical section of ``rows`` x ``columns`` rectangular cells.

    Cell ``(r, c)`` (pixel ``k = r + c*rows``, as in ``Psi``) is centred at depth
    ``z0 + r*dz`` and position ``x0 + c*dx`` (metres, z positive down) and spans
    ``+-dz/2`` and ``+-dx/2`` about its centre. The fields are those of Octave's
    ``lsgravSection`` struct.
    """

    rows: int
    columns: int
    z0: float
    dz: float
    x0: float
    dx: float

    @classmethod
    def from_centres(cls, z: ArrayLike, x: ArrayLike) -> "Section":
        """The section whose cell centres are ``z`` (M depths, m, positive down) and ``x``
        (N positions, m), by the rules of Octave's ``lsgravSection``.

        Each must be a real vector of at least 2 finite values, increasing, and evenly
        spaced: every centre within 1e-6 of a spacing of ``z0 + r*dz`` (``x0 + c*dx``).

        Raises
        ------
        ArgumentTypeError, ArgumentValueError
            With the identifiers ``lsgrav:lsgravSection:badZ``, ``badX``, ``nonPositive``,
            ``nonUniform`` and ``badSection`` (spacings or coordinates outside the ranges of
            ``section_gravity``) and the texts of ``lsgravSection``.
        """
        M, z0, dz = _centres(z, "z", "badZ")
        N, x0, dx = _centres(x, "x", "badX")
        section = cls(M, N, z0, dz, x0, dx)
        _core.check_section(section)
        return section

    @property
    def z(self) -> np.ndarray:
        """Cell-centre depths, shape (rows,), m."""
        return self.z0 + self.dz * np.arange(self.rows)

    @property
    def x(self) -> np.ndarray:
        """Cell-centre positions, shape (columns,), m."""
        return self.x0 + self.dx * np.arange(self.columns)

    @property
    def extent(self) -> Tuple[float, float, float, float]:
        """``(left, right, bottom, top)`` of the cells' outer edges in m, for matplotlib's
        ``imshow(..., extent=...)`` with depth pointing down."""
        return (self.x0 - self.dx / 2, self.x0 + (self.columns - 0.5) * self.dx,
                self.z0 + (self.rows - 0.5) * self.dz, self.z0 - self.dz / 2)



def _centres(values, name, reason):
    v = np.asarray(values)
    identifier = f"lsgrav:lsgravSection:{reason}"
    if v.dtype.kind not in "biuf" or v.ndim > 2 or (v.ndim == 2 and min(v.shape) != 1) or v.size < 2:
        raise ArgumentTypeError(f"{name} must be a real vector of at least 2 cell centres in metres",
                                identifier)
    v = v.astype(np.float64).ravel()
    if not np.isfinite(v).all():
        raise ArgumentValueError(f"{name} must be finite (no NaN or Inf)", identifier)
    if (np.diff(v) <= 0).any():
        raise ArgumentValueError(f"{name} must increase: the spacing must be positive "
                                 "(flip the vector and the grid if it runs backwards)",
                                 "lsgrav:lsgravSection:nonPositive")
    spacing = (v[-1] - v[0]) / (v.size - 1)
    deviation = np.abs(v - (v[0] + np.arange(v.size) * spacing)).max()
    if deviation > 1e-6 * spacing:
        raise ArgumentValueError(f"{name} must be evenly spaced: a centre lies {deviation:g} m from the "
                                 f"spacing {spacing:g} m", "lsgrav:lsgravSection:nonUniform")
    return v.size, float(v[0]), float(spacing)


def section_gravity(Psi: ArrayLike, section: "Section", stations: ArrayLike, contrast: float,
                    coverage: str = "fractional", strike: float = math.inf, cache: bool = True,
                    edges: str = "truncate", extend_to: float = 1e6) -> np.ndarray:
    """Gravity of the body at the stations, in mGal.

    Parameters
    ----------
    Psi : array_like, shape (rows, columns)
        Level set in cell units, negative inside the body, finite.
    section : Section
    stations : array_like, shape (S, 2)
        ``[x, z]`` in metres, z positive down; anywhere (above, on or inside the section).
    contrast : float
        Density contrast of the body, kg/m^3.
    coverage : {"fractional", "binary"}, default "fractional"
        How much of a cell counts: ``fractional`` ``min(1, max(0, 1/2 - Psi))``, a
        one-cell ramp across the zero level; ``binary`` 1 where ``Psi <= 0``. Fractional
        is the package's one default, as for :func:`lsgrav.invert` (Octave's
        ``sectionGravity`` counts whole cells unless told otherwise).
    strike : float
        Strike length in metres (2.5-D: each cell a prism of this length centred on the
        profile), or ``inf`` for 2-D.
    cache : bool, default True
        Keep the kernel spectra of the FFT path (stations at one height on the column
        lattice) for the next call on the same geometry.
    edges : {"truncate", "extend"}, default "truncate"
        ``"extend"``: each run of covered cells in the first and the last column continues
        outward as one long rectangle (a prism for a finite strike), ``extend_to`` metres
        beyond the section's edge: a layer that continues past the ends. gz of what lies
        beyond ``extend_to`` is about 2/pi * depth / extend_to of a half-infinite slab's;
        in 2-D gx of a continued layer grows like log(extend_to), so for inverting gx
        choose the distance the layer really reaches.
    extend_to : float, default 1e6
        Metres, > 0, up to 1e12.

    Returns
    -------
    ndarray of float64, shape (S, 2)
        ``[gz, gx]`` in mGal: gz positive down (towards a body below the station), gx
        positive towards +x. G = 6.6743e-11 m^3 kg^-1 s^-2.

    Raises
    ------
    TypeError, ValueError
        With the texts of the Octave module ``sectionGravity``.
    """
    return _core.section_gravity(Psi, section, stations, contrast, coverage, strike, cache, edges, extend_to)


def section_gravity_delta(prevG: ArrayLike, cells: ArrayLike, old_Psi: ArrayLike, new_Psi: ArrayLike,
                          section: "Section", stations: ArrayLike, contrast: float,
                          coverage: str = "fractional", strike: float = math.inf, edges: str = "truncate",
                          extend_to: float = 1e6) -> np.ndarray:
    """``prevG`` updated for the cells whose coverage changed from ``old_Psi`` to ``new_Psi``
    (Octave's ``sectionGravityDelta``).

    Parameters
    ----------
    prevG : array_like, shape (S, 2)
        The gravity of ``old_Psi`` (from :func:`section_gravity` or this function), mGal.
    cells : array_like of whole numbers, shape (Q,)
        Pixel numbers ``k = r + c*rows`` of every cell whose coverage may have changed: for
        binary coverage after a front step, ``band.changed_ind``; for fractional coverage
        the band pixels whose Psi changed. A cell listed twice counts once.
    old_Psi, new_Psi : array_like, shape (rows, columns)
        Only the listed cells are read.
    section, stations, contrast, coverage, strike, edges, extend_to
        As for :func:`section_gravity`; with the same edges the updates stay equal to the
        full model.

    Returns
    -------
    ndarray of float64, shape (S, 2)
        A new array; ``prevG`` is not changed.

    Raises
    ------
    TypeError, ValueError
        With the texts of the Octave module ``sectionGravityDelta``.
    """
    return _core.section_gravity_delta(prevG, cells, old_Psi, new_Psi, section, stations, contrast,
                                       coverage, strike, edges, extend_to)


def cell_attraction(section: "Section", row: int, column: int, x: float, z: float,
                    strike: float = math.inf) -> Tuple[float, float]:
    """Attraction ``(gz, gx)`` in mGal of the whole cell ``(row, column)`` of unit
    contrast (1 kg/m^3) at the station ``(x, z)``: the cell's term in every sum of the
    model, and the change of the result per unit change of the cell's coverage."""
    return _core.cell_attraction(section, row, column, x, z, strike)
