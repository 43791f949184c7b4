"""The body's outline in metres, and its files: the zero level set as closed polygons, one
per piece with its holes (the compiled routine of Octave's ``lsgravBoundary``), written as
CSV or GeoJSON as Octave's ``lsgravWriteBoundary`` writes them."""
import math
import os
from dataclasses import dataclass
from typing import Any, Optional, Union

import numpy as np

from . import _core
from .errors import ArgumentValueError


@dataclass(eq=False)
class BoundaryPiece:
    """One piece of a body's outline.

    Attributes
    ----------
    outline : ndarray, shape (K, 2)
        ``[x, z]`` corners in metres (z positive down), closed (the first again at the end),
        counter-clockwise in (x, z).
    holes : list of ndarray
        The piece's holes, each a closed ``(K, 2)`` polygon.
    area : float
        m^2: the outline's area less its holes'.
    contrast : float
        kg/m^3; NaN when not known.
    mass : float
        kg per metre of strike: contrast times area.
    """

    outline: np.ndarray
    holes: list
    area: float
    contrast: float
    mass: float


def boundary(body: Any, section: Any, contrast: Optional[float] = None) -> list:
    """The body's outline as closed polygons in metres, one per piece, the largest first.

    The outline is the zero level set (inside where Psi <= 0), interpolated linearly between
    the cell centres; where the body reaches the section's edge the polygon runs along it.
    With fractional coverage the enclosed area is the covered area to within the ramp.

    Parameters
    ----------
    body : InversionResult or array_like, shape (M, N)
        A result (its ``Psi`` and ``contrast``) or a level set in cell units.
    section : Section
        The section the level set lives on.
    contrast : float, optional
        kg/m^3; by default the result's, and NaN for a bare level set.

    Returns
    -------
    list of BoundaryPiece

    Raises
    ------
    TypeError, ValueError
        With the identifiers ``lsgrav:lsgravBoundary:<reason>`` (badPsi, badSection, ...).
    """
    if hasattr(body, "Psi"):
        contrast = body.contrast if contrast is None else contrast
        body = body.Psi
    contrast = math.nan if contrast is None else float(contrast)
    return [BoundaryPiece(outline=p["outline"], holes=list(p["holes"]), area=p["area"], contrast=contrast,
                          mass=contrast * p["area"])
            for p in _core.body_outline(body, section)]


def write_boundary(file: Union[str, os.PathLike], pieces: list, digits: int = 12) -> None:
    """Write a body's outline as CSV or GeoJSON, chosen by the file's extension.

    CSV: ``#`` comment lines with each piece's contrast, mass and area, the header
    ``piece,x[m],z[m],hole``, one line per corner (pieces from 1, hole 0 for the outline
    and h for the h-th hole). GeoJSON (``.geojson`` or ``.json``): a FeatureCollection with
    one Polygon feature per piece (the outline, then its holes) and the properties
    ``piece``, ``contrast``, ``mass`` and ``area``; the coordinates are ``[x, z]`` in metres
    of the section, not longitude and latitude. The same files as Octave's
    ``lsgravWriteBoundary``.

    Parameters
    ----------
    file : str or path
    pieces : list of BoundaryPiece
        As :func:`boundary` returns them.
    digits : int, default 12
        Significant digits of each number.

    Returns
    -------
    The file name.
    """
    extension = os.path.splitext(os.fspath(file))[1].lower()
    if extension not in (".csv", ".geojson", ".json"):
        raise ArgumentValueError(f'the file "{file}" must end in .csv, .geojson or .json',
                                 "lsgrav:lsgravWriteBoundary:badFile")
    if not (isinstance(digits, int) and 1 <= digits <= 17):
        raise ArgumentValueError("digits must be a whole number from 1 to 17",
                                 "lsgrav:lsgravWriteBoundary:badOption")
    number = f"{{:.{digits}g}}".format
    with open(file, "w", encoding="utf-8") as out:
        out.write(_csv(pieces, number) if extension == ".csv" else _geojson(pieces, number))
    return file


def _rings(piece):
    return [np.asarray(piece.outline)] + [np.asarray(hole) for hole in piece.holes]


def _csv(pieces, number):
    lines = ["# lsgrav body outline: x and z in metres, z positive down; hole 0 is a piece's outline"]
    for k, p in enumerate(pieces, 1):
        lines.append(f"# piece {k}: contrast {number(p.contrast)} kg/m^3, mass {number(p.mass)} kg/m, "
                     f"area {number(p.area)} m^2")
    lines.append("piece,x[m],z[m],hole")
    for k, p in enumerate(pieces, 1):
        for h, ring in enumerate(_rings(p)):
            lines.extend(f"{k},{number(x)},{number(z)},{h}" for x, z in ring)
    return "\n".join(lines) + "\n"


def _geojson(pieces, number):
    def value(v):  # JSON has no NaN: an unknown contrast (and its mass) is null
        return number(v) if math.isfinite(v) else "null"
    features = []
    for k, p in enumerate(pieces, 1):
        rings = ",".join("[" + ",".join(f"[{number(x)},{number(z)}]" for x, z in ring) + "]"
                         for ring in _rings(p))
        features.append(f'{{"type":"Feature","properties":{{"piece":{k},"contrast":{value(p.contrast)},'
                        f'"mass":{value(p.mass)},"area":{number(p.area)}}},'
                        f'"geometry":{{"type":"Polygon","coordinates":[{rings}]}}}}')
    return '{"type":"FeatureCollection","features":[\n' + ",\n".join(features) + "\n]}\n"
