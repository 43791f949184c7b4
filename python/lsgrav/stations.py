"""Station files: a gravity profile in a delimited text (CSV) file with a header naming
its columns, read and written by the same rules as the Octave functions
``lsgravReadStations`` and ``lsgravWriteStations``, so a file written by one is read by
the other to the same values."""
import math
import os
import re
import tempfile
from typing import Any, Optional, Union

import numpy as np
from numpy.typing import ArrayLike

from .errors import _Identified

_LENGTH_UNITS = {"m": 1.0, "km": 1000.0, "ft": 0.3048}
# The micro sign (U+00B5) and the Greek mu (U+03BC) look alike; both are taken.
_GRAVITY_UNITS = {"mgal": 1.0, "ugal": 1e-3, "\u00b5gal": 1e-3, "\u03bcgal": 1e-3, "gal": 1e3,
                  "gu": 0.1, "m/s^2": 1e5, "m/s2": 1e5}
_KNOWN_UNITS = {"length": "m, km, ft", "gravity": "mGal, uGal (or µGal), Gal, gu, m/s^2"}
_COLUMN_KINDS = {"x": "length", "z": "length", "elevation": "length", "gz": "gravity",
                 "gx": "gravity", "sigma": "gravity", "sigma_gx": "gravity"}
# Other names a column goes by (doc/station-files.md), each for one of the names above.
_ALIASES = {"distance": "x", "offset": "x", "position": "x", "depth": "z",
            "elev": "elevation", "height": "elevation", "altitude": "elevation",
            "gravity": "gz", "bouguer": "gz", "anomaly": "gz", "bouguer_anomaly": "gz",
            "gravity_anomaly": "gz", "error": "sigma", "uncertainty": "sigma", "std": "sigma"}
_DATA_COLUMNS = ("gz", "gx", "sigma", "sigma_gx")
# Plain decimals with ASCII digits only: float() alone would take "1_000" or "٣".
_NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$", re.ASCII)
_MAX_LINE = 10000  # bytes in a line
_MISSING = re.compile(r"^[+-]?nan$", re.IGNORECASE)
_LABEL = re.compile(r"^\s*([^\[\(]*?)\s*(?:[\[\(]\s*([^\]\)]*?)\s*[\]\)])?\s*$")
_QUOTED = re.compile(r'^[ \t]*"(.*)"[ \t]*$')


class StationFileError(_Identified, ValueError):
    """A refused station file or argument; ``identifier`` is
    ``lsgrav:lsgravReadStations:<reason>`` or ``lsgrav:lsgravWriteStations:<reason>``, the
    identifiers of the Octave functions."""

    def __init__(self, function: str, reason: str, message: str):
        super().__init__(message, f"lsgrav:{function}:{reason}")


def unit_scale(unit: str, kind: str) -> float:
    """The factor that takes a value in ``unit`` to metres (kind ``"length"``: m, km, ft)
    or to mGal (kind ``"gravity"``: mGal, uGal or µGal, Gal, gu = 0.1 mGal, m/s^2).
    Names are case-insensitive. Raises ``ValueError`` for an unknown unit."""
    table = {"length": _LENGTH_UNITS, "gravity": _GRAVITY_UNITS}[kind]
    if isinstance(unit, str) and unit.strip().lower() in table:
        return table[unit.strip().lower()]
    raise ValueError(f'unknown {kind} unit "{unit}"; known: {_KNOWN_UNITS[kind]}')


def read_stations(file: Union[str, os.PathLike], length_unit: str = "m", gravity_unit: str = "mGal",
                  delimiter: Optional[str] = None, as_frame: bool = False) -> Any:
    """Read a gravity profile from a delimited text file.

    The first line that is neither blank nor a comment (starting with ``#``) is the
    header; each further such line is one station. Header columns (case-insensitive, any
    order; other columns such as a station name are ignored):

    ``x``
        position along the profile (required)
    ``z``
        depth of the station, positive down (``z`` or ``elevation``)
    ``elevation``
        height of the station, positive up: ``z = -elevation``
    ``gz``
        vertical gravity anomaly (required)
    ``gx``
        horizontal gravity anomaly (optional)
    ``sigma``
        standard deviation of every datum on the line (optional)
    ``sigma_gx``
        standard deviation of gx, when it differs from sigma

    Other names are taken for these (case, blanks and hyphens aside): distance, offset and
    position for x; depth for z; elev, height and altitude for elevation; gravity, bouguer,
    anomaly, bouguer_anomaly and gravity_anomaly for gz; error, uncertainty and std for sigma.
    A unit may follow a name in brackets: ``x[km]``, ``elevation[ft]``, ``gz[uGal]``.
    A column without a unit takes ``length_unit`` or ``gravity_unit``. The format (encoding,
    numbers, missing values) is written down in doc/station-files.md.

    Parameters
    ----------
    file : str or path
    length_unit : str, default "m"
        Unit of x, z and elevation without a unit in the header: m, km, ft.
    gravity_unit : str, default "mGal"
        Unit of gz, gx and sigma without a unit in the header: mGal, uGal, Gal, gu, m/s^2.
    delimiter : str, optional
        Field separator; by default a comma, or else a semicolon or a tab, whichever the
        header holds.
    as_frame : bool, default False
        Return one ``pandas.DataFrame`` instead: columns ``x``, ``z`` (m), ``gz``, and
        ``gx``, ``sigma``, ``sigma_gx`` where the file has them (mGal), one row per
        station; the units in ``frame.attrs["units"]``. Needs pandas.

    Returns
    -------
    stations : ndarray, shape (S, 2)
        ``[x, z]`` in metres, z positive down.
    observed : ndarray, shape (S, 1) or (S, 2)
        gz, or ``[gz, gx]`` when the file has a gx column, in mGal; gz positive down,
        gx positive towards +x. A missing datum (an empty field or NaN) is NaN.
    sigma : ndarray of the shape of observed, or None
        Standard deviations in mGal; None when the file has no sigma column.

    Raises
    ------
    StationFileError
        Naming the line and the column: x, z and elevation must be finite numbers on
        every line; gz and gx may be missing but not infinite or non-numeric; a number too
        large for a double, also once converted to metres or mGal, is refused; sigma
        must be positive where there is a datum; two lines with the same x and z are
        refused; a line longer than 10000 bytes and a file that is not UTF-8 are refused.
        Reasons: noFile, empty, badEncoding, badHeader, missingColumn, badUnit, badLine,
        badValue, duplicateStation, badOption.
    """
    fail = _failing("lsgravReadStations")
    for option, kind in ((length_unit, "length"), (gravity_unit, "gravity")):
        _scale(option, kind, f"option {kind}Unit", fail)
    lines, numbers = _data_lines(file, fail)
    if not lines:
        fail("empty", f"{file} holds no header and no stations")
    if delimiter is None:
        delimiter = next((d for d in (",", ";", "\t") if d in lines[0]), ",")
    delimiter = delimiter.replace("\\t", "\t")
    units = {"length": length_unit, "gravity": gravity_unit}
    columns = _header_columns(lines[0], numbers[0], delimiter, units, fail)
    if len(lines) < 2:
        fail("empty", f"{file} has a header (line {numbers[0]}) but no stations")
    numbers = numbers[1:]
    fields = []
    for line, number in zip(lines[1:], numbers):
        parts = line.split(delimiter)
        if len(parts) == len(columns) + 1 and not parts[-1].strip():
            parts.pop()  # a trailing delimiter
        if len(parts) != len(columns):
            fail("badLine", f"line {number} has {len(parts)} fields where the header has {len(columns)}")
        fields.append(parts)
    names = [c["name"] for c in columns]

    def values(name):
        k = names.index(name)
        column = columns[k]
        is_datum = name in _DATA_COLUMNS
        out = np.empty(len(fields))
        for row, parts in enumerate(fields):
            text = _QUOTED.sub(r"\1", parts[k]).strip(" \t")
            missing = text == "" or _MISSING.match(text) is not None
            good = _NUMBER.match(text) is not None
            value = float(text) if good else math.nan
            if good and math.isinf(value):
                fail("badValue", f'line {numbers[row]}, column {k + 1} ({column["label"]}): '
                                 f'"{text}" is too large for a number')
            if not (good or (missing and is_datum)):
                what = "a finite number"
                if is_datum:
                    what += ", or empty or NaN for a missing datum"
                if "," in text:
                    what += " (write decimals with a point: 0.5, not 0,5)"
                fail("badValue", f'line {numbers[row]}, column {k + 1} ({column["label"]}): '
                                 f'"{text}" is not {what}')
            out[row] = value * column["scale"]
            if math.isinf(out[row]):
                fail("badValue", f'line {numbers[row]}, column {k + 1} ({column["label"]}): '
                                 f'"{text}" is too large once converted from {column["unit"]}')
        return out

    z = values("z") if "z" in names else -values("elevation")
    stations = np.column_stack([values("x"), z])
    _refuse_duplicates(stations, numbers, fail)
    observed = values("gz")[:, None]
    if "gx" in names:
        observed = np.column_stack([observed, values("gx")])
    sigma = None
    if "sigma" in names:
        sigma = np.repeat(values("sigma")[:, None], observed.shape[1], axis=1)
        if "sigma_gx" in names:
            sigma[:, 1] = values("sigma_gx")
        bad = ~np.isnan(observed) & ~(sigma > 0)
        if bad.any():
            component, row = np.argwhere(bad.T)[0]
            name = "sigma_gx" if component == 1 and "sigma_gx" in names else "sigma"
            k = names.index(name)
            fail("badValue", f"line {numbers[row]}, column {k + 1} ({columns[k]['label']}): "
                             "sigma must be a positive number where there is a datum")
    if as_frame:
        from .frames import stations_frame
        return stations_frame(stations, observed, sigma)
    return stations, observed, sigma


def write_stations(file: Union[str, os.PathLike], stations: Any, data: Optional[ArrayLike] = None,
                   sigma: Optional[ArrayLike] = None, elevation: bool = False, length_unit: str = "m",
                   gravity_unit: str = "mGal", digits: int = 12, comment: Optional[str] = None) -> None:
    """Save stations and gravity (observed or predicted) as a CSV file that
    :func:`read_stations` (and Octave's ``lsgravReadStations``) reads back.

    Parameters
    ----------
    file : str or path
        Replaced if it exists.
    stations : array_like, shape (S, 2), or pandas.DataFrame
        ``[x, z]`` in metres, z positive down, finite. A DataFrame holds the stations and
        their data, with the columns that ``read_stations(..., as_frame=True)`` gives
        (``x``, ``z`` or ``elevation``, ``gz``, optional ``gx``, ``sigma``,
        ``sigma_gx``); then give neither data nor sigma.
    data : array_like, shape (S,), (S, 1) or (S, 2)
        gz or ``[gz, gx]`` in mGal, finite or NaN (written as NaN, a missing datum).
    sigma : array_like, optional
        Standard deviations in mGal: a scalar, (S,) or (S, 1), one per component (2,), or
        the shape of data; positive and finite where there is a datum, NaN only where it is
        missing. Written as a sigma column, and sigma_gx when the two components differ.
    elevation : bool, default False
        Write elevation (positive up, ``-z``) instead of z.
    length_unit, gravity_unit : str
        Units of the values in the file (the header names them).
    digits : int, default 12
        Significant digits of each value, 1 to 17; 17 keeps every bit.
    comment : str, optional
        Written first, as ``#`` comment lines.

    The file is written whole or not at all: into a temporary file beside it, renamed onto
    it once written (a full disk leaves the target as it was). Numbers of any real dtype
    are written as doubles.

    Raises
    ------
    StationFileError
        Reasons: badStations, badData, badSigma, badOption, badUnit, cannotWrite.
    """
    fail = _failing("lsgravWriteStations")
    if hasattr(stations, "columns") and hasattr(stations, "to_numpy"):
        from .frames import frame_columns
        stations, data, sigma = frame_columns(stations, data, sigma, fail)
    if not (isinstance(digits, (int, np.integer)) and not isinstance(digits, bool) and 1 <= digits <= 17):
        fail("badOption", "digits must be a whole number from 1 to 17")
    if comment is not None and not isinstance(comment, str):
        fail("badOption", "comment must be text and elevation true or false")
    length_scale = _scale(length_unit, "length", None, fail)
    gravity_scale = _scale(gravity_unit, "gravity", None, fail)
    stations = np.asarray(stations)
    if (stations.dtype.kind not in "biuf" or stations.ndim != 2 or stations.shape[1] != 2
            or stations.size == 0 or not np.isfinite(stations).all()):
        fail("badStations", "stations must be a real S x 2 [x z] matrix of finite values")
    S = stations.shape[0]
    data = np.asarray(data)
    data = data[:, None] if data.ndim == 1 else data
    if (data.dtype.kind not in "biuf" or data.ndim != 2 or data.shape[0] != S
            or data.shape[1] not in (1, 2) or np.isinf(data).any()):
        fail("badData", f"data must be a real S x 1 [gz] or S x 2 [gz gx] matrix (S = {S} stations), "
                        "finite or NaN")
    stations = stations.astype(np.float64)
    names = ["x", "elevation" if elevation else "z", "gz", "gx"][:2 + data.shape[1]]
    columns = [stations[:, 0], -stations[:, 1] if elevation else stations[:, 1]]
    columns += list(data.astype(np.float64).T)
    kinds = ["length", "length", "gravity", "gravity"][:len(names)]
    if sigma is not None:
        spread = _expand_sigma(sigma, data, fail)
        names.append("sigma")
        columns.append(spread[:, 0])
        if data.shape[1] == 2 and not np.array_equal(spread[:, 0], spread[:, 1], equal_nan=True):
            names.append("sigma_gx")
            columns.append(spread[:, 1])
        kinds += ["gravity"] * (len(names) - len(kinds))
    unit_of = {"length": (length_unit, length_scale), "gravity": (gravity_unit, gravity_scale)}
    header = ",".join(f"{name}[{unit_of[kind][0]}]" for name, kind in zip(names, kinds))
    table = np.column_stack([column / unit_of[kind][1] for column, kind in zip(columns, kinds)])
    lines = [f"# {line}\n" for line in comment.split("\n")] if comment else []
    lines.append(header + "\n")
    lines += [",".join(_number_text(v, digits) for v in row) + "\n" for row in table]
    try:
        _write_whole(os.fspath(file), "".join(lines))
    except OSError as error:
        fail("cannotWrite", f'cannot write "{file}": {error.strerror or error}')


def _write_whole(file, text):
    """Writes the file whole or not at all: into a temporary file beside it, renamed onto it
    once every byte is written and closed. A target that exists but is no regular file (a
    device, a pipe) is written directly."""
    if os.path.exists(file) and not os.path.isfile(file):
        with open(file, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        return
    folder, name = os.path.split(os.path.abspath(file))
    handle, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        os.replace(temporary, file)
    except BaseException:
        os.unlink(temporary)
        raise


def _failing(function):
    def fail(reason, message):
        raise StationFileError(function, reason, message)
    return fail


def _scale(unit, kind, where, fail):
    try:
        return unit_scale(unit, kind)
    except ValueError as error:
        fail("badUnit", f"{where}: {error}" if where else str(error))


def _data_lines(file, fail):
    try:
        with open(file, "rb") as source:
            raw = source.read()
    except (OSError, TypeError):
        fail("noFile", f'cannot find the file "{file}"')
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        line = 1 + len(re.findall(rb"\r\n|\n|\r", raw[:error.start]))
        fail("badEncoding", f"line {line} is not UTF-8 text; save the file as UTF-8 "
                            "(Latin-1 and other encodings are not read)")
    kept = []
    for number, line in enumerate(re.split(r"\r\n|\n|\r", text), start=1):
        if len(line) > _MAX_LINE // 4 and len(line.encode("utf-8")) > _MAX_LINE:
            fail("badLine", f"line {number} holds {len(line.encode('utf-8'))} characters; a line holds "
                            f"at most {_MAX_LINE}")
        if re.match(r"^[ \t]*[^#\s]", line):
            kept.append((line, number))
    return [line for line, _ in kept], [number for _, number in kept]


def _header_columns(header, line_number, delimiter, units, fail):
    columns = []
    for k, field in enumerate(header.split(delimiter), start=1):
        label = _QUOTED.sub(r"\1", field.strip())
        parts = _LABEL.match(label)
        name, unit = (parts.group(1).lower(), parts.group(2) or "") if parts else ("", "")
        name = re.sub(r"[\s-]+", "_", name)
        name = _ALIASES.get(name, name)
        scale = 1.0
        if name in _COLUMN_KINDS:
            kind = _COLUMN_KINDS[name]
            unit = unit or units[kind]
            scale = _scale(unit, kind, f"line {line_number}, column {k} ({label})", fail)
        else:
            name = ""
        columns.append({"name": name, "label": label, "scale": scale, "unit": unit})
    names = [c["name"] for c in columns]
    for name in _COLUMN_KINDS:
        where = [k + 1 for k, n in enumerate(names) if n == name]
        if len(where) > 1:
            fail("badHeader", f"line {line_number} names column {name} twice "
                              f"(columns {where[0]} and {where[1]})")
    for name in ("gz", "x"):  # in the order Octave's setdiff reports them
        if name not in names:
            fail("missingColumn", f"the header on line {line_number} has no {name} column; it needs "
                                  "x, z or elevation, gz (gx, sigma optional)")
    if ("z" in names) == ("elevation" in names):
        fail("missingColumn", f"the header on line {line_number} needs exactly one of z "
                              "(depth, positive down) and elevation (height, positive up)")
    if "sigma_gx" in names and not ("gx" in names and "sigma" in names):
        fail("missingColumn", f"the header on line {line_number} has sigma_gx without gx and sigma")
    return columns


def _refuse_duplicates(stations, numbers, fail):
    order = np.lexsort((stations[:, 1], stations[:, 0]))
    ordered = stations[order]
    same = np.nonzero((np.diff(ordered, axis=0) == 0).all(axis=1))[0]
    if same.size:
        s = same[0]
        first, second = sorted((numbers[order[s]], numbers[order[s + 1]]))
        x, z = ordered[s]
        fail("duplicateStation", f"lines {first} and {second} hold the same station "
                                 f"(x = {x:g} m, z = {z:g} m); give each station once")


def _expand_sigma(sigma, data, fail):
    sigma = np.asarray(sigma)
    shape = data.shape
    S, C = shape
    sigma = sigma[:, None] if sigma.ndim == 1 and sigma.shape[0] == S and S != C else sigma
    sigma = sigma[None, :] if sigma.ndim == 1 else sigma.reshape((1, 1)) if sigma.ndim == 0 else sigma
    allowed = {(1, 1), (S, 1), (1, C), (S, C)}
    if (sigma.dtype.kind not in "biuf" or sigma.ndim != 2 or sigma.shape not in allowed
            or (sigma <= 0).any() or np.isinf(sigma).any()
            or (np.isnan(np.broadcast_to(sigma, shape)) & ~np.isnan(data.astype(np.float64))).any()):
        fail("badSigma", "sigma must be positive and finite where there is a datum (NaN only where "
                         f"it is missing), as a scalar, S x 1, one per component or the size of data "
                         f"({S} x {C})")
    return np.broadcast_to(sigma.astype(np.float64), shape)


def _number_text(value, digits):
    """A value as Octave's fprintf('%.<digits>g') writes it (NaN as NaN)."""
    return "NaN" if math.isnan(value) else f"{value:.{digits}g}"
