"""Level-set inversion of a gravity profile in one call: the compiled loop of Octave's
``lsgravInvert``, with the same options, stop rules and result."""
import os
import sys
from dataclasses import dataclass, field
from typing import Any, Optional, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from .advice import WARNINGS, warn_about
from .errors import ArgumentTypeError, ArgumentValueError
from .levelset import Band

STOP_REASONS = ("target", "noProgress", "maxIterations", "bodyVanished", "interrupted")


@dataclass(eq=False)
class Regional:
    """The regional fitted with the body: for each measured component a polynomial in
    ``x - reference`` whose coefficients are the weighted least-squares best fit for the
    final body.

    Attributes
    ----------
    degree : int
        -1 (none), 0 (a constant: the base level), 1 (linear) ... 3.
    name : str
        ``"none"``, ``"constant"``, ``"linear"``, ``"quadratic"`` or ``"cubic"``.
    coefficients : ndarray, shape (degree + 1, C)
        Row k the coefficient of ``(x - reference)**k``, column c the component (gz, gx).
    standard_errors : ndarray, shape (degree + 1, C)
        From the final least-squares fit (the data's sigma, the shape held).
    units : tuple of str
        The unit of each row: ``"mGal"``, ``"mGal/m"``, ...
    reference : float
        Metres: the mean station position.
    at_stations : ndarray, shape (S, C)
        The regional at the stations, in the unit of observed.
    """

    degree: int
    name: str
    coefficients: np.ndarray
    standard_errors: np.ndarray
    units: tuple
    reference: float
    at_stations: np.ndarray


@dataclass(eq=False)
class InversionResult:
    """The state an inversion reached.

    Attributes
    ----------
    Psi : ndarray, shape (M, N)
        Final level set (negative inside), cell units.
    band : Band
        The final band.
    predicted : ndarray, shape (S, C)
        Predicted data, the shape of ``observed`` (C = 1: gz, C = 2: [gz, gx]): the body's
        at the final contrast plus the regional.
    chi2 : ndarray, shape (iterations + 1,)
        chi^2 at the start and after each accepted step.
    mass : ndarray, shape (iterations + 1,)
        Anomalous mass per metre of strike, kg/m (contrast times covered area).
    dt : ndarray, shape (iterations,)
        The dt of each accepted step.
    iterations : int
    stop_reason : str
        ``"target"``, ``"noProgress"``, ``"maxIterations"``, ``"bodyVanished"`` or
        ``"interrupted"``.
    seconds : float
        Run time of the compiled loop.
    target_chi2 : float
    data_used : int
        Data that were not NaN.
    model, coverage : str
    contrast : float
        kg/m^3: the final contrast (between the bounds when it was given as bounds).
    contrast_error : float
        Its standard error from the final fit; 0 when it was known or ended on a bound.
    contrast_bounds : tuple of float
        ``(lo, hi)``; ``(contrast, contrast)`` when it was known.
    contrast_on_bound : bool
        The best contrast for the final body lies on or beyond a bound.
    regional : Regional
    mass_beyond_stations : float
        kg/m: the part of the mass whose cells lie beyond the first or the last station,
        which the data constrain least.
    pieces : list of dict
        The body's connected pieces (cells with coverage > 0, 8-neighbours), the largest
        first: ``mass`` (kg/m), ``area`` (m^2), ``centroid`` (x, z) in metres.
    pruned : dict
        What the pruning removed: ``sliver_cells`` and ``pieces`` (counts).
    topology : list of str
        The topology changes made, in order: ``"split"``, ``"nucleate"``, ``"hole"``.
    warnings : list of InversionWarning
        The checks met (:mod:`lsgrav.advice`), also raised as warnings.
    section : Section or gridinfo
    stations : ndarray, shape (S, 2), or None
        As given to :func:`invert` (None for the seed model).
    options : dict
        The options given to :func:`invert` (those left out are the defaults).
    """

    band: Band
    predicted: np.ndarray
    chi2: np.ndarray
    mass: np.ndarray
    dt: np.ndarray
    iterations: int
    stop_reason: str
    seconds: float
    target_chi2: float
    data_used: int
    model: str
    coverage: str
    contrast: float
    contrast_error: float
    contrast_bounds: tuple
    contrast_on_bound: bool
    regional: Regional
    mass_beyond_stations: float
    pieces: list
    pruned: dict
    topology: list
    warnings: list
    section: Any = None
    stations: Any = None
    options: dict = field(default_factory=dict)

    @property
    def Psi(self):
        return self.band.Psi

    @property
    def fits(self) -> bool:
        """True when the final chi^2 is at or below the target."""
        return bool(self.chi2[-1] <= self.target_chi2)

    def to_xarray(self) -> Any:
        """The result as an ``xarray.Dataset``; see :func:`lsgrav.results.inversion_dataset`."""
        from .results import inversion_dataset
        return inversion_dataset(self)

    def to_netcdf(self, path: Union[str, os.PathLike], **options: Any) -> None:
        """Writes :meth:`to_xarray` to a NetCDF file (``xarray.Dataset.to_netcdf``)."""
        self.to_xarray().to_netcdf(path, **options)

    def __repr__(self):
        return (f"InversionResult({self.stop_reason} after {self.iterations} iterations, "
                f"chi2/target {self.chi2[-1] / self.target_chi2:.3g}, mass {self.mass[-1]:.4g} kg/m, "
                f"contrast {self.contrast:.4g} kg/m^3, regional {self.regional.name}, "
                f"{self.seconds:.2f} s, {self.model} model, {self.coverage} coverage, "
                f"{len(self.pieces)} piece(s))")


class InversionInterrupted(KeyboardInterrupt):
    """Ctrl-C during :func:`invert`; ``result`` holds the state reached (stop reason
    ``"interrupted"``)."""

    def __init__(self, result):
        super().__init__("the inversion was interrupted; the state reached is in .result")
        self.result = result

    def __reduce__(self):
        return type(self), (self.result,)


OPTIONS = tuple(_core.inversion_options())
"""The loop's options table, shared with Octave's lsgravInvert: for each option its Python
``name``, ``octave_name``, ``default`` (None where it depends on the model or the data),
``default_text``, the accepted values (``range``) and ``help``."""

DEFAULTS = {option["name"]: option["default"] for option in OPTIONS}
"""The loop's defaults by Python name (those of Octave's lsgravInvert)."""


def invert(observed: ArrayLike, stations: Optional[ArrayLike], section: Any,
           contrast: Union[float, Tuple[float, float]], start_psi: Optional[ArrayLike], *, sigma: ArrayLike,
           target_chi2: Optional[float] = None, max_iterations: Optional[int] = None,
           alpha: Optional[float] = None, bw: Optional[int] = None, dt: Optional[float] = None,
           resync: Optional[int] = None, tolerance: Optional[float] = None, coverage: Optional[str] = None,
           strike: Optional[float] = None, verbose: Optional[bool] = None, prune: Optional[bool] = None,
           topology: Optional[bool] = None, model: Optional[str] = None, edges: Optional[str] = None,
           extend_to: Optional[float] = None, regional: Optional[str] = None,
           outside: Optional[ArrayLike] = None, inside: Optional[ArrayLike] = None) -> InversionResult:
    """Invert a gravity profile for the boundary of a body of one density contrast.

    Every iteration runs in C++: curve points from the band's zero crossings, the speed
    at each point from the shape derivative of the weighted misfit
    ``1/2*sum(((observed - predicted)/sigma)**2)``, one front step, the incremental
    gravity update, and step control (a step that raises chi^2 is retried with half the
    dt; dt grows back after a success). Every ``resync`` steps the data are recomputed
    in full and the band is rebuilt. The loop runs in chunks of about 0.25 s without the
    GIL; Ctrl-C stops it between chunks.

    Parameters
    ----------
    observed : array_like, shape (S,), (S, 1) or (S, 2)
        gz, or ``[gz, gx]``, in mGal (physical model). NaN data are left out.
    stations : array_like, shape (S, 2) or None
        ``[x, z]`` in metres, z positive down. ``None`` with ``model="seed"``: the seed
        stations are one per column, given by the gridinfo.
    section : Section, or array_like of 8 floats with ``model="seed"`` (gridinfo)
    contrast : float or (lo, hi)
        Density contrast of the body, kg/m^3 (negative for a basin). A pair ``(lo, hi)`` of
        one sign: the contrast is unknown within those bounds, and at every step the best
        one for the present body is fitted with the regional and clamped to them. A smaller
        and denser body often fits as well as a larger and lighter one: the bounds say
        what the data cannot.
    start_psi : array_like, shape (M, N), or None
        Starting level set in cell units, negative inside. None (the default way to call
        it): the start built from the data, ``start_model(section, "data", observed, ...)``,
        honouring ``outside``, ``inside`` and ``strike`` (physical model).
    sigma : float or array_like of the shape of observed
        Standard deviation of each datum, > 0 (a missing datum's may be NaN), in the unit
        of observed. Required.
    target_chi2 : float, optional
        Stop when chi^2 <= this (> 0); by default the number of data used.
    max_iterations : int, default 500
        Accepted steps at most, a whole number >= 0.
    alpha : float, default 0.2
        Curvature weight >= 0, the speeds scaled to largest size 1.
    bw : int, default 3
        Band width, >= 2.
    dt : float, default 1
        First and largest step, 0 < dt <= 1.
    resync : int, default 5
        Steps between full recomputations and band rebuilds.
    tolerance : float, default 1e-3
        Stop with ``"noProgress"`` when chi^2 fell over the last 10 accepted steps by less
        than this fraction of its excess over the target, a rate that would need more than
        10/tolerance further steps (0 <= tolerance < 1).
    coverage : {"fractional", "binary"}, optional
        Default fractional for the physical model; the seed model is always binary.
        Binary coverage is for the seed loop and for forward modelling: its chi^2 changes
        only when whole cells flip, and inversions with it often stop with
        ``"noProgress"`` above the target. Inversions should use fractional coverage.
    strike : float, default inf
        Strike length in metres (2.5-D), >= 1e-6; inf for 2-D.
    verbose : bool, default False
        Write one line per accepted step to standard output (a bool, or 0 or 1).
    prune : bool, default True
        When the loop ends (``"target"``, ``"noProgress"`` or ``"maxIterations"``, also at a
        start that fits already; not with ``max_iterations=0``), remove what the data do
        not need: every covered cell none of
        whose 3 x 3 neighbourhood is fully covered (a sheet thinner than a cell, or a speck;
        fractional coverage), then every piece but the largest whose removal raises chi^2
        by less than ``sqrt(2 * data_used)``, the spread of chi^2 over noise alone. Cells
        of ``inside`` and the pieces holding one stay. The removal is a step of dt 0; the
        loop then settles under its stop rules (up to ``max_iterations`` in all, or 50 more
        steps, whichever is more), and the removal is tried again when it stops, until
        nothing goes or it has been made 3 times.
    topology : bool, default True
        When the loop stops at the target or for lack of progress, change the body's
        topology where the data ask for it and run on, at most 8 times: a neck that an
        opening by a disk of 2 to 4 cells cuts, when chi^2 rises by at most
        ``sqrt(2 * data_used)`` above the larger of chi^2 and the target; while chi^2 is
        above the target, a disk of the contrast made (or cut) at the cell farther than
        ``bw + 2`` cells from the front where the topological sensitivity asks most for
        mass (or for less), when chi^2 falls by more than ``sqrt(2 * data_used)``. Each
        change is listed in ``topology``.
    model : {"physical", "seed"}, default 'physical'
    edges : {"extend", "truncate"}, optional
        ``"extend"``: the covered cells of the first and last columns continue outward
        ``extend_to`` metres, so a basement, a basin fill or a fault block does not stop at
        the section's ends; ``"truncate"``: nothing beyond the cells. By default
        ``"extend"`` when the start covers a cell of the first or last column (a layer that
        reaches the ends), else ``"truncate"``: with a fitted base level a compact body that
        reached the ends could grow into a layer the base level cancels. The seed model
        always truncates. In 2-D gx of a layer that
        continues grows like log(extend_to): when inverting gx, set ``extend_to`` to the
        distance the layer really reaches. ``mass`` stays the mass inside the section.
    extend_to : float, default 1e6
        Metres beyond the section's ends, > 0.
    regional : {"none", "constant", "linear", "quadratic", "cubic"}, optional
        The regional of each measured component, a polynomial in x fitted with the body at
        every step (the speed comes from the residual after it): by default ``"constant"``
        (an unknown base level) with the physical model and ``"none"`` with the seed model.
        A constant can absorb part of a wide body's anomaly on a short profile: watch its
        standard error, and let the profile reach past the anomaly.
    outside, inside : array_like of bool, shape (M, N), optional
        Cells that must stay outside / inside; enforced after every step.

    Every option left out (or None) takes the default of the table the loop and Octave's
    ``lsgravInvert`` share, ``lsgrav.inversion.OPTIONS``.

    Returns
    -------
    InversionResult

    Warns
    -----
    InversionWarning
        One subclass per check met (:mod:`lsgrav.advice`): stations beyond the section
        or buried in it, an implausible spacing, an amplitude no body can make, a tiny
        contrast or strike, too few data, data within the noise, a start or no body that
        already fits, a sigma above the data's scatter, mass beyond the stations.

    Raises
    ------
    TypeError, ValueError
        With the identifier ``lsgrav:lsgravInvert:<reason>`` and the texts of Octave's
        ``lsgravInvert``, the options named as Python spells them (sizesDisagree,
        badSigma, noSigma, badMask, masksOverlap, noBody, noData, badOption, ...).
    InversionInterrupted
        On Ctrl-C, carrying the state reached.
    """
    given = locals()
    options = {option["name"]: given[option["name"]] for option in OPTIONS}
    if sigma is None:
        raise ArgumentValueError("'sigma' is required: the standard deviation of each datum (> 0)",
                                 "lsgrav:lsgravInvert:noSigma")
    observed = np.asarray(observed)
    sigma = spread_sigma(sigma, observed.shape)
    if observed.ndim == 1:
        observed, sigma = observed[:, None], sigma.reshape(-1, 1) if sigma.ndim == 1 else sigma
    if isinstance(model, str) and model == "seed":
        if stations is not None and np.size(stations) > 0:
            raise ArgumentValueError('with model="seed" the stations are one per column, given by the '
                                     "gridinfo: pass None as stations", "lsgrav:lsgravInvert:badStations")
        stations = None
    loop = _core.Inversion(observed, section, contrast, start_psi, sigma, outside, inside, options, stations)
    try:
        while not loop.run(0.25):
            _write(loop.take_lines())
    except KeyboardInterrupt:
        loop.interrupt()
        raise InversionInterrupted(_result(loop, section, stations, options)) from None
    _write(loop.take_lines())
    result = _result(loop, section, stations, options)
    warn_about(result.warnings, stacklevel=2)
    return result


def spread_sigma(sigma: ArrayLike, shape: Tuple[int, ...]) -> np.ndarray:
    """sigma spread over data of ``shape`` by numpy's broadcasting rules: one value, one per
    datum, ``(S, 1)`` for one per station, ``(C,)`` for one per component. A value that is
    not a real array is left for the loop's own check."""
    values = np.asarray(sigma)
    if values.dtype.kind not in "biuf" or values.ndim == 0:
        return values
    try:
        return np.broadcast_to(values, shape)
    except ValueError:
        raise ArgumentValueError(f"sigma of shape {values.shape} does not broadcast to observed of shape "
                                 f"{tuple(shape)} (numpy's rules): give one value, one per datum, "
                                 "sigma[:, None] for one per station or one per component",
                                 "lsgrav:lsgravInvert:sizesDisagree") from None


def _result(loop, section, stations, options):
    fields = loop.result()
    fields["band"] = Band(**fields["band"])
    fields["warnings"] = [WARNINGS[reason](text) for reason, text in loop.advice()]
    fields["regional"] = Regional(**fields["regional"])
    chosen = {name: DEFAULTS[name] if value is None else value for name, value in options.items()}
    return InversionResult(**fields, section=section, stations=stations,
                           options={name: value for name, value in chosen.items() if value is not None})


def _write(lines):
    if lines:
        sys.stdout.write("".join(lines))
        sys.stdout.flush()
