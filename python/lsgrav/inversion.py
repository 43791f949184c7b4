"""Level-set inversion of a gravity profile in one call: the compiled loop of Octave's
``lsgravInvert``, with the same options, stop rules and result."""
import math
import sys
from dataclasses import dataclass

import numpy as np

from . import _core
from .errors import ArgumentTypeError, ArgumentValueError
from .levelset import Band

STOP_REASONS = ("target", "noProgress", "maxIterations", "bodyVanished", "interrupted")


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
        Predicted data, the shape of ``observed`` (C = 1: gz, C = 2: [gz, gx]).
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
        kg/m^3.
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

    @property
    def Psi(self):
        return self.band.Psi

    @property
    def fits(self):
        """True when the final chi^2 is at or below the target."""
        return bool(self.chi2[-1] <= self.target_chi2)

    def __repr__(self):
        return (f"InversionResult({self.stop_reason} after {self.iterations} iterations, "
                f"chi2/target {self.chi2[-1] / self.target_chi2:.3g}, mass {self.mass[-1]:.4g} kg/m, "
                f"{self.seconds:.2f} s, {self.model} model, {self.coverage} coverage)")


class InversionInterrupted(KeyboardInterrupt):
    """Ctrl-C during :func:`invert`; ``result`` holds the state reached (stop reason
    ``"interrupted"``)."""

    def __init__(self, result):
        super().__init__("the inversion was interrupted; the state reached is in .result")
        self.result = result


DEFAULTS = _core.inversion_defaults()
"""The loop's defaults (those of Octave's lsgravInvert): alpha, bw, max_iterations, dt,
resync and tolerance."""


def invert(observed, stations, section, contrast, start_psi, *, sigma, target_chi2=None,
           max_iterations=None, alpha=None, bw=None, dt=None, resync=None, coverage=None,
           strike=math.inf, outside=None, inside=None, verbose=False, model="physical", tolerance=None):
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
    contrast : float
        Density contrast of the body, kg/m^3 (negative for a basin).
    start_psi : array_like, shape (M, N)
        Starting level set in cell units, negative inside.
    sigma : float or array_like of the shape of observed
        Standard deviation of each datum, > 0, in the unit of observed. Required.
    target_chi2 : float, optional
        Stop when chi^2 <= this; by default the number of data used.
    max_iterations : int, optional
        Accepted steps at most (``DEFAULTS["max_iterations"]``, 500).
    alpha : float, optional
        Curvature weight, the speeds scaled to largest size 1 (``DEFAULTS["alpha"]``, 0.2).
    bw : int, optional
        Band width, >= 2 (3).
    dt : float, optional
        First and largest step, 0 < dt <= 1 (1).
    resync : int, optional
        Steps between full recomputations and band rebuilds (5).
    coverage : {"fractional", "binary"}, optional
        Default fractional for the physical model; the seed model is always binary.
    strike : float, default inf
        Strike length in metres (2.5-D), inf for 2-D.
    outside, inside : array_like of bool, shape (M, N), optional
        Cells that must stay outside / inside; enforced after every step.
    verbose : bool, default False
        Write one line per accepted step to standard output.
    model : {"physical", "seed"}
    tolerance : float, optional
        Stop with ``"noProgress"`` when chi^2 falls by less than this fraction over the
        last 10 accepted steps (``DEFAULTS["tolerance"]``, 1e-4).

    Every default left out is the loop's own, ``lsgrav.inversion.DEFAULTS``, as for
    Octave's ``lsgravInvert``.

    Returns
    -------
    InversionResult

    Raises
    ------
    TypeError, ValueError
        With the identifier ``lsgrav:lsgravInvert:<reason>`` and the texts of Octave's
        ``lsgravInvert`` (sizesDisagree, badSigma, noSigma, badMask, masksOverlap, noBody,
        noData, badOption, ...).
    InversionInterrupted
        On Ctrl-C, carrying the state reached.
    """
    given = {"max_iterations": max_iterations, "alpha": alpha, "bw": bw, "dt": dt, "resync": resync,
             "tolerance": tolerance}
    chosen = {name: DEFAULTS[name] if value is None else value for name, value in given.items()}
    options = _options(sigma, target_chi2, chosen["max_iterations"], chosen["alpha"], chosen["bw"],
                       chosen["dt"], chosen["resync"], coverage, strike, verbose, model, chosen["tolerance"])
    observed = np.asarray(observed)
    if observed.ndim == 1:
        observed = observed[:, None]
    sigma = np.asarray(sigma)
    if sigma.ndim == 1 and sigma.size == observed.shape[0] and sigma.size > 1:
        sigma = sigma[:, None]
    if model == "seed":
        if options["coverage"] == "fractional":
            _bad_option("the seed model counts whole cells: coverage must be 'binary'")
        if not math.isinf(options["strike"]):
            _bad_option("the seed model is 2-D: strike must be Inf")
        if stations is not None and np.size(stations) > 0:
            raise ArgumentValueError("with 'model', 'seed' the stations are one per column, given by the "
                                     "gridinfo: pass [] as stations", "lsgrav:lsgravInvert:badStations")
        stations = None
    loop = _core.Inversion(model, observed, section, float(contrast), start_psi, sigma, outside, inside,
                           options, stations)
    try:
        while not loop.run(0.25):
            _write(loop.take_lines(), verbose)
    except KeyboardInterrupt:
        loop.interrupt()
        raise InversionInterrupted(_result(loop)) from None
    _write(loop.take_lines(), verbose)
    return _result(loop)


def _result(loop):
    fields = loop.result()
    fields["band"] = Band(**fields["band"])
    return InversionResult(**fields)


def _write(lines, verbose):
    if verbose and lines:
        sys.stdout.write("".join(lines))
        sys.stdout.flush()


def _bad_option(text):
    raise ArgumentValueError(text, "lsgrav:lsgravInvert:badOption")


def _options(sigma, target_chi2, max_iterations, alpha, bw, dt, resync, coverage, strike, verbose, model,
             tolerance):
    if sigma is None:
        raise ArgumentValueError("'sigma' is required: the standard deviation of each datum (> 0)",
                                 "lsgrav:lsgravInvert:noSigma")
    numbers = {"maxIterations": max_iterations, "alpha": alpha, "bw": bw, "dt": dt, "resync": resync,
               "strike": strike, "tolerance": tolerance}
    for name, value in numbers.items():
        if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
            raise ArgumentTypeError(f"{name} must be a real number", "lsgrav:lsgravInvert:badOption")
    for name in ("maxIterations", "bw", "resync"):
        if not float(numbers[name]).is_integer():
            _bad_option(f"{name} must be a whole number")
    if target_chi2 is not None and not (isinstance(target_chi2, (int, float, np.integer, np.floating))
                                        and target_chi2 > 0):
        _bad_option("targetChi2 must be a number > 0 or []")
    for name, value in (("model", model), ("coverage", coverage)):
        if value is not None and not isinstance(value, str):
            raise ArgumentTypeError(f"{name} must be a text", "lsgrav:lsgravInvert:badOption")
    if model not in ("physical", "seed"):
        _bad_option(f"model must be 'physical' or 'seed', not '{model}'")
    if coverage not in (None, "binary", "fractional"):
        _bad_option(f"coverage must be 'binary' or 'fractional', not '{coverage}'")
    if not float(strike) > 0:
        _bad_option("strike must be > 0 (metres) or Inf for 2-D")
    return {"alpha": float(alpha), "bw": int(bw), "maxIterations": int(max_iterations),
            "targetChi2": -1.0 if target_chi2 is None else float(target_chi2), "dt": float(dt),
            "resync": int(resync), "verbose": bool(verbose), "coverage": coverage or "",
            "strike": float(strike), "tolerance": float(tolerance)}
