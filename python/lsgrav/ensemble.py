"""Ensembles of inversions: many start models, noise realisations, values of alpha or
profiles, run at once and gathered into what the data demand.

By default the members run on a pool of threads in the calling process (the compiled loop
releases the GIL), which needs no ``if __name__ == "__main__":`` guard. With a Dask
``Client`` (given, or active), or ``n_workers=`` for a ``LocalCluster``, they run as Dask
tasks. A member runs exactly as :func:`run_member` runs it, so every way gives the same
results, bit for bit, as the members run one after another (:func:`run_serial`).

On Dask, each member's task carries its :class:`Problem` (one profile: data, stations,
section, contrast, start, options; a few kB with a start model such as :class:`Slab`)
and its :class:`Member`'s few numbers (a noise seed, an alpha, a start model, a label),
so that any worker can run it again when the one that ran it is lost, even the last. It
sends back a small :class:`MemberResult` (the inside mask packed to bits on the way, the
chi^2 and mass histories, the predicted data). A member that fails keeps its error
(``MemberResult.error``); the others finish.

Example
-------
>>> problem = lsgrav.ensemble.Problem(observed, stations, section, 400.0, start, sigma=0.01)
>>> members = lsgrav.ensemble.noise_members(problem, 32, seed=1)
>>> result = lsgrav.ensemble.run(members)          # threads of this process
>>> result.probability        # M x N: fraction of fitting members with the cell inside
>>> result.plot("probability.png")
"""
from __future__ import annotations

import asyncio
import concurrent.futures
import math
import os
import pathlib
import sys
import time
import uuid
from dataclasses import dataclass, field, replace
from typing import Any, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core
from .inversion import invert, spread_sigma
from .stations import read_stations
from .survey import start_model, survey_section


# ---------------------------------------------------------------- start models

@dataclass(frozen=True)
class Slab:
    """A start model that travels as a few numbers: the body fills the section between
    depths ``top`` and ``bottom`` (m), from x = ``x[0]`` to ``x[1]`` (m) when given, as
    :func:`lsgrav.start_model` makes it."""

    top: float
    bottom: float
    x: Optional[Tuple[float, float]] = None

    def psi(self, section) -> np.ndarray:
        """The level set on the section's cells, in cell units (negative inside)."""
        return start_model(section, "slab", [self.top, self.bottom], x=self.x)


@dataclass(frozen=True)
class HalfSpace:
    """A start model that travels as one number: the body fills the section below
    ``depth`` (m)."""

    depth: float

    def psi(self, section) -> np.ndarray:
        """The level set on the section's cells, in cell units (negative inside)."""
        return start_model(section, "halfspace", self.depth)


def _start_text(start: Any) -> str:
    if isinstance(start, np.ndarray) or (start is not None and not hasattr(start, "psi")):
        return f"array {'x'.join(map(str, np.shape(start)))}"
    return repr(start)


@dataclass(frozen=True)
class FromData:
    """A start model that travels as nothing: the start :func:`lsgrav.invert` builds from
    each member's own data (``start_psi`` None), after the member's noise is drawn."""

    def psi(self, section) -> None:
        """None: :func:`lsgrav.invert` builds the start from the data."""
        return None


# ---------------------------------------------------------------- problems and members

@dataclass(eq=False)
class Problem:
    """One profile's inversion: the arguments of :func:`lsgrav.invert` that every member on
    it shares. ``start`` is an M x N level set or a start model (:class:`Slab`,
    :class:`HalfSpace`, :class:`FromData`); ``options`` are further keyword arguments of
    ``invert``."""

    observed: Any
    stations: Any
    section: Any
    contrast: Union[float, Tuple[float, float]]
    start: Any
    sigma: Any
    options: dict = field(default_factory=dict)
    name: str = "profile"

    def __repr__(self) -> str:
        data = np.shape(self.observed)
        contrast = " to ".join(f"{c:g}" for c in np.ravel(self.contrast))
        return (f"Problem({self.name!r}: {data[0] if data else 0} stations, contrast {contrast} kg/m^3, "
                f"start {_start_text(self.start)}, options {sorted(self.options)})")


@dataclass(frozen=True)
class Member:
    """One inversion of an ensemble: its problem and what it changes in it.

    Attributes
    ----------
    problem : Problem
    label : str
    noise_seed : int, optional
        Adds Gaussian noise of the problem's sigma to the observed data, drawn by
        :func:`noise` (the draw of Octave's ``lsgravEnsemble`` for the seed), and doubles the
        target chi^2 (the number of data used, or the problem's ``target_chi2``): the data
        then hold their own noise and the redrawn noise.
    alpha : float, optional
        Replaces the problem's alpha.
    start : start model or array, optional
        Replaces the problem's start (a start model travels as its few numbers).
    contrast : float, optional
        A known contrast (kg/m^3) in place of the problem's contrast or bounds.
    regional : str or int, optional
        Replaces the problem's regional: a name (``"none"``, ``"constant"``, ...) or a
        degree (-1 none ... 3).
    """

    problem: Problem
    label: str
    noise_seed: Optional[int] = None
    alpha: Optional[float] = None
    start: Any = None
    contrast: Optional[float] = None
    regional: Optional[Union[str, int]] = None

    def parameters(self) -> dict:
        """What travels to the worker besides the (shared) problem."""
        return {"label": self.label, "noise_seed": self.noise_seed, "alpha": self.alpha,
                "start": self.start, "contrast": self.contrast, "regional": self.regional}

    def __repr__(self) -> str:
        changes = [f"{name}={value!r}" for name, value in (("noise_seed", self.noise_seed),
                                                          ("alpha", self.alpha), ("contrast", self.contrast),
                                                          ("regional", self.regional)) if value is not None]
        if self.start is not None:
            changes.append(f"start={_start_text(self.start)}")
        return f"Member({self.label!r} of {self.problem.name!r}{'; ' if changes else ''}{', '.join(changes)})"


def _count(value: Any, name: str, minimum: int = 1) -> int:
    """A whole number >= minimum, refused at once otherwise."""
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be a whole number >= {minimum}, not {value!r}")
    if value < minimum:
        raise ValueError(f"{name} must be a whole number >= {minimum}, not {value}")
    return int(value)


def survey_problem(file: Union[str, os.PathLike], contrast: Union[float, Tuple[float, float]], depth: float,
                   cell_size: Any, start: Any, padding: float = 0.0, sigma: Any = None,
                   name: Optional[str] = None, **options: Any) -> Problem:
    """The problem of one survey file: its stations and data (:func:`lsgrav.read_stations`),
    a section under them down to ``depth`` with cells of ``cell_size`` metres whose air
    cells stay outside (:func:`lsgrav.survey_section`), and ``start`` (a start model or an
    array). ``sigma`` defaults to the file's; ``name`` to the file's name without suffix;
    further keywords are options of :func:`lsgrav.invert`. For many profiles, one problem
    per file and :func:`profile_members`."""
    stations, observed, file_sigma = read_stations(file)
    if sigma is None and file_sigma is None:
        raise ValueError(f"{file} has no sigma column: give sigma")
    section, air = survey_section(stations, depth, cell_size, padding=padding)
    return Problem(observed, stations, section, contrast, start,
                   file_sigma if sigma is None else sigma, options={"outside": air, **options},
                   name=name or pathlib.Path(file).stem)


def noise(seed: int, shape: Tuple[int, ...]) -> np.ndarray:
    """Standard normal numbers of the given shape drawn from ``seed`` (filled in column
    order), the same draw as Octave's ``lsgravEnsemble`` makes for the seed."""
    seed = _count(seed, "seed", 0)
    count = int(np.prod(shape))
    return np.asarray(_core.standard_normal(seed, count)).reshape(shape, order="F")


def noise_members(problem: Problem, count: int, seed: int = 0) -> List[Member]:
    """``count`` (>= 1) members, each with its own noise realisation: seeds ``seed``,
    ``seed+1``, ...

    Each member adds Gaussian noise of the problem's sigma to the observed data. On data
    that carry noise of sigma already (a survey), a member's data then hold about twice the
    variance, and its chi^2 at the truth is about twice the number of data, so the member's
    target chi^2 is twice the problem's."""
    count = _count(count, "count")
    return [Member(problem, f"noise {seed + i}", noise_seed=seed + i) for i in range(count)]


def alpha_members(problem: Problem, alphas: Iterable[float]) -> List[Member]:
    """One member per curvature weight."""
    return [Member(problem, f"alpha {a:g}", alpha=float(a)) for a in alphas]


def contrast_members(problem: Problem, contrasts: Iterable[float]) -> List[Member]:
    """One member per known contrast (kg/m^3): together they trace the depth-contrast
    trade-off (:attr:`EnsembleResult.tradeoff`)."""
    return [Member(problem, f"contrast {c:g}", contrast=float(c)) for c in contrasts]


REGIONALS = ("none", "constant", "linear", "quadratic", "cubic")


def regional_members(problem: Problem, regionals: Iterable[Union[str, int]]) -> List[Member]:
    """One member per regional: a name (``"none"``, ``"constant"``, ...) or a degree
    (-1 none ... 3)."""
    names = []
    for r in regionals:
        if isinstance(r, str):
            if r not in REGIONALS:
                raise ValueError(f"a regional is one of {', '.join(REGIONALS)}, not {r!r}")
            names.append(r)
        elif isinstance(r, (int, np.integer)) and not isinstance(r, bool) and -1 <= r <= 3:
            names.append(REGIONALS[int(r) + 1])
        else:
            raise ValueError(f"a regional is a name or a degree -1 (none) ... 3, not {r!r}")
    return [Member(problem, f"regional {REGIONALS.index(n) - 1}", regional=n) for n in names]


def default_slabs(section: Any) -> List[Slab]:
    """The default ensemble's slab starts: with the section's depth d below its top t, the
    slabs t+d/6 to t+d/3, t+5d/12 to t+7d/12 and t+2d/3 to t+5d/6, under the middle 80% of
    its width (so that they do not reach its ends)."""
    top = section.z0 - section.dz / 2
    depth = section.rows * section.dz
    left = section.x0 - section.dx / 2
    width = section.columns * section.dx
    x = (left + width * 0.1, left + width * 0.9)
    return [Slab(top + depth * a, top + depth * b, x) for a, b in ((1 / 6, 1 / 3), (5 / 12, 7 / 12),
                                                                   (2 / 3, 5 / 6))]


def default_contrasts(contrast: Union[float, Tuple[float, float]]) -> List[float]:
    """The default ensemble's known contrasts: 5 evenly over bounds ``(lo, hi)``, or 0.8 and
    1.25 times a known contrast."""
    values = np.ravel(np.asarray(contrast, dtype=np.float64))
    if values.size == 2:
        return [float(c) for c in np.linspace(values[0], values[1], 5)]
    return [0.8 * float(values[0]), 1.25 * float(values[0])]


def default_members(problem: Problem, noise: int = 4, seed: int = 0) -> List[Member]:
    """The ensemble Octave's ``lsgravEnsemble`` runs by default, in its order: the start from
    the data, the three :func:`default_slabs`, the :func:`default_contrasts` and ``noise``
    noise members (seeds ``seed``, ``seed+1``, ...). Measured to cover the truth on a buried
    cylinder and a basin: the true mass and centroid within the members' range, the
    p >= 0.5 region overlapping the true body with IoU >= 0.5."""
    starts = start_members(problem, [FromData()] + default_slabs(problem.section))
    members = starts + contrast_members(problem, default_contrasts(problem.contrast))
    if _count(noise, "noise", 0) > 0:
        members += noise_members(problem, noise, seed)
    return members


def start_members(problem: Problem, starts: Iterable[Any]) -> List[Member]:
    """One member per start model (a :class:`Slab`, :class:`HalfSpace`, :class:`FromData` or
    an M x N array)."""
    return [Member(problem, f"start {i}: {_start_text(s)}", start=s) for i, s in enumerate(starts)]


def profile_members(problems: Iterable[Problem]) -> List[Member]:
    """One member per profile, as given."""
    return [Member(p, p.name) for p in problems]


def crossed(members: Iterable[Member], count: int, seed: int = 0) -> List[Member]:
    """Each member repeated with ``count`` noise realisations (seeds seed, seed+1, ...)."""
    count = _count(count, "count")
    return [replace(m, label=f"{m.label}, noise {seed + i}", noise_seed=seed + i)
            for m in members for i in range(count)]


# ---------------------------------------------------------------- one member

@dataclass(eq=False)
class MemberResult:
    """What a member's inversion sends back.

    Attributes
    ----------
    label, profile : str
    inside : ndarray of bool, shape (M, N), or None
        Cells inside the final body (``Psi <= 0``); None for a member that failed.
    fits : bool
        Whether the final chi^2 is at or below the target.
    chi2, mass : ndarray
        Histories (mass in kg/m per metre of strike).
    predicted : ndarray, shape (S, C)
    stop_reason : str
        As :func:`lsgrav.invert` gives it, or ``"error"``.
    iterations : int
    target_chi2 : float
    seconds : float
    error : Exception or None
        Why the member failed (after Dask's retries): the member's own error, as
        :func:`lsgrav.invert` raised it, or Dask's (``KilledWorker``, ``CancelledError``).
    contrast : float
        kg/m^3: the final contrast.
    centroid : (float, float)
        The body's area-weighted centroid (x, z) in metres (:func:`centroid_of`).
    """

    label: str
    profile: str
    inside: Optional[np.ndarray]
    fits: bool
    chi2: np.ndarray
    mass: np.ndarray
    predicted: Optional[np.ndarray]
    stop_reason: str
    iterations: int
    target_chi2: float
    seconds: float
    error: Optional[BaseException] = None
    contrast: float = math.nan
    centroid: Tuple[float, float] = (math.nan, math.nan)

    @classmethod
    def failed(cls, label: str, profile: str, error: BaseException) -> "MemberResult":
        """The result of a member that raised ``error``."""
        return cls(label, profile, None, False, np.empty(0), np.empty(0), None, "error", 0, math.nan,
                   0.0, error)

    def __reduce__(self):
        # The inside mask travels packed to bits: M*N/8 bytes.
        state = dict(self.__dict__)
        if self.inside is not None:
            state["inside"] = (self.inside.shape, np.packbits(self.inside.ravel(order="F")))
        return _unpack, (state,)

    def __repr__(self) -> str:
        if self.error is not None:
            error = f"{type(self.error).__name__}: {self.error}"
            return f"MemberResult({self.label!r} of {self.profile!r}: {error})"
        return (f"MemberResult({self.label!r} of {self.profile!r}: {self.stop_reason} after "
                f"{self.iterations} iterations, chi2/target {self.chi2[-1] / self.target_chi2:.3g}, "
                f"mass {self.mass[-1]:.4g} kg/m)")


def _unpack(state: dict) -> MemberResult:
    if state["inside"] is not None:
        (M, N), bits = state["inside"]
        state["inside"] = np.unpackbits(bits, count=M * N).astype(bool).reshape((M, N), order="F")
    result = MemberResult.__new__(MemberResult)
    result.__dict__.update(state)
    return result


def run_member(problem: Problem, parameters: dict) -> MemberResult:
    """Runs one member's inversion (this is each task) and returns its small result. The
    member's error is raised as :func:`lsgrav.invert` raised it."""
    observed = np.asarray(problem.observed, dtype=np.float64)
    options = dict(problem.options)
    if parameters.get("noise_seed") is not None:
        sigma = spread_sigma(np.asarray(problem.sigma, dtype=np.float64), observed.shape)
        observed = observed + sigma * noise(parameters["noise_seed"], observed.shape)
        target = options.get("target_chi2")
        used = float(np.count_nonzero(~np.isnan(observed)))
        options["target_chi2"] = 2.0 * (target if target is not None else used)
    start = parameters["start"] if parameters["start"] is not None else problem.start
    if hasattr(start, "psi"):
        start = start.psi(problem.section)
    if parameters.get("alpha") is not None:
        options["alpha"] = parameters["alpha"]
    if parameters.get("regional") is not None:
        options["regional"] = parameters["regional"]
    contrast = problem.contrast if parameters.get("contrast") is None else parameters["contrast"]
    result = invert(observed, problem.stations, problem.section, contrast, start,
                    sigma=problem.sigma, **options)
    return MemberResult(parameters["label"], problem.name, result.Psi <= 0, result.fits, result.chi2,
                        result.mass, result.predicted, result.stop_reason, result.iterations,
                        result.target_chi2, result.seconds, contrast=result.contrast,
                        centroid=centroid_of(result.pieces))


def centroid_of(pieces: Sequence[dict]) -> Tuple[float, float]:
    """The area-weighted centroid (x, z) in metres of a body's pieces; NaN without one."""
    area = x = z = 0.0
    for piece in pieces:
        area += piece["area"]
        x += piece["area"] * piece["centroid"][0]
        z += piece["area"] * piece["centroid"][1]
    return (x / area, z / area) if area > 0.0 else (math.nan, math.nan)


# ---------------------------------------------------------------- the ensemble

@dataclass(eq=False)
class EnsembleResult:
    """An ensemble on one profile.

    Attributes
    ----------
    profile : str
    section : Section or gridinfo
    members : list of MemberResult
        In the order of the members given, failed members included.
    fitted : int
        Members whose final chi^2 reached the target.
    probability : ndarray of float64, shape (M, N)
        For each cell, the fraction of the fitting members that have the cell inside;
        zeros when no member fits.
    mass_mean, mass_spread : float
        Mean and standard deviation of the final mass per metre of strike (kg/m) over the
        fitting members, or over all members that ran when none fits.
    options : dict
        The profile's contrast and the options of :func:`lsgrav.invert` its members share.
    mass_range : (float, float)
        The smallest and largest final mass over the same members.
    centroid_mean, centroid_spread : (float, float)
        Mean and standard deviation of the bodies' centroids (x, z) in metres, over the
        same members.
    centroid_range : ndarray, shape (2, 2)
        ``[[xmin, zmin], [xmax, zmax]]`` of those centroids.
    tradeoff : dict of ndarray
        The depth-contrast trade-off: for every member that ran, by contrast (members of
        one contrast in their order), ``member`` (its index), ``contrast``, ``chi2``,
        ``mass``, ``depth`` (the centroid's z) and ``fits``.
    """

    profile: str
    section: Any
    members: list
    fitted: int
    probability: np.ndarray
    mass_mean: float
    mass_spread: float
    options: dict = field(default_factory=dict)
    mass_range: Tuple[float, float] = (math.nan, math.nan)
    centroid_mean: Tuple[float, float] = (math.nan, math.nan)
    centroid_spread: Tuple[float, float] = (math.nan, math.nan)
    centroid_range: np.ndarray = field(default_factory=lambda: np.full((2, 2), math.nan))
    tradeoff: dict = field(default_factory=dict)

    @property
    def failed(self) -> List[MemberResult]:
        """The members that raised an error (each keeps it in ``error``)."""
        return [m for m in self.members if m.error is not None]

    def plot(self, file: Union[str, os.PathLike, None] = None, **options: Any) -> Any:
        """The probability map; see :func:`lsgrav.plots.plot_probability`."""
        from .plots import plot_probability
        return plot_probability(self, file, **options)

    def to_xarray(self) -> Any:
        """The ensemble as an ``xarray.Dataset``; see :func:`lsgrav.results.ensemble_dataset`."""
        from .results import ensemble_dataset
        return ensemble_dataset(self)

    def to_netcdf(self, path: Union[str, os.PathLike], **options: Any) -> None:
        """Writes :meth:`to_xarray` to a NetCDF file (``xarray.Dataset.to_netcdf``)."""
        self.to_xarray().to_netcdf(path, **options)

    def __repr__(self) -> str:
        failed = len(self.failed)
        return (f"EnsembleResult({self.profile}: {len(self.members)} members, {self.fitted} fit"
                f"{f', {failed} failed' if failed else ''}; "
                f"mass {self.mass_mean:.4g} +- {self.mass_spread:.2g} kg/m)")


def summarise(profile: str, section: Any, members: List[MemberResult],
              options: Optional[dict] = None) -> EnsembleResult:
    """The ensemble statistics of one profile's member results; failed members count in
    none of them. When every member failed, the first member's error is raised."""
    ran = [m for m in members if m.error is None]
    if not ran:
        raise members[0].error
    fitting = [m for m in ran if m.fits]
    # Summed in member order and divided once, as the compiled ensemble does: the same bits.
    probability = np.zeros(ran[0].inside.shape)
    for m in fitting:
        probability += m.inside
    if fitting:
        probability /= len(fitting)
    counted = fitting or ran
    masses = np.array([m.mass[-1] for m in counted])
    centroids = np.array([m.centroid for m in counted if not math.isnan(m.centroid[0])]).reshape(-1, 2)
    extent = np.array([centroids.min(0), centroids.max(0)]) if len(centroids) else np.full((2, 2), math.nan)
    order = sorted(range(len(ran)), key=lambda i: ran[i].contrast)
    index = {id(m): i for i, m in enumerate(members)}
    tradeoff = {"member": np.array([index[id(ran[i])] for i in order], dtype=int),
                "contrast": np.array([ran[i].contrast for i in order]),
                "chi2": np.array([ran[i].chi2[-1] for i in order]),
                "mass": np.array([ran[i].mass[-1] for i in order]),
                "depth": np.array([ran[i].centroid[1] for i in order]),
                "fits": np.array([ran[i].fits for i in order], dtype=bool)}
    mean = tuple(centroids.mean(0)) if len(centroids) else (math.nan, math.nan)
    std = tuple(centroids.std(0)) if len(centroids) else (math.nan, math.nan)
    return EnsembleResult(profile, section, members, len(fitting), probability, float(masses.mean()),
                          float(masses.std()), dict(options or {}),
                          (float(masses.min()), float(masses.max())), mean, std, extent, tradeoff)


def _gather(members: Sequence[Member], results: Sequence[MemberResult]):
    by_problem: Dict[int, tuple] = {}
    for member, result in zip(members, results):
        by_problem.setdefault(id(member.problem), (member.problem, []))[1].append(result)
    out = {problem.name: summarise(problem.name, problem.section, found,
                                   {"contrast": problem.contrast, **problem.options})
           for problem, found in by_problem.values()}
    return out if len(out) > 1 else next(iter(out.values()))


def _checked(members: Iterable[Member]) -> List[Member]:
    members = list(members)
    if not members:
        raise ValueError("an ensemble needs at least one member")
    if not all(isinstance(m, Member) for m in members):
        raise TypeError("members must be lsgrav.ensemble.Member values (from noise_members, ...)")
    problems = {id(m.problem): m.problem for m in members}
    names = [p.name for p in problems.values()]
    if len(set(names)) < len(names):
        raise ValueError("the members' problems must have distinct names (Problem.name), one per profile")
    return members


def run_serial(members: Iterable[Member]) -> Union[EnsembleResult, Dict[str, EnsembleResult]]:
    """The members run one after another in this process: the reference every other way
    equals."""
    members = _checked(members)
    return _gather(members, [_outcome(lambda m=m: run_member(m.problem, m.parameters()), m)
                             for m in members])


def _outcome(call, member: Member) -> MemberResult:
    try:
        return call()
    except Exception as error:  # the member keeps its error; the ensemble goes on
        return MemberResult.failed(member.label, member.problem.name, error)


# ---------------------------------------------------------------- where members run

def local_cluster(n_workers: int, threads_per_worker: int = 1) -> Any:
    """A ``distributed.LocalCluster`` of ``n_workers`` worker processes on the loopback
    interface only, each worker with ``threads_per_worker`` Dask threads and as many
    gravity threads (``LSGRAV_NUM_THREADS``). Worker processes import the calling script
    again: start it under ``if __name__ == "__main__":``."""
    n_workers = _count(n_workers, "n_workers")
    threads_per_worker = _count(threads_per_worker, "threads_per_worker")
    from distributed import LocalCluster
    return LocalCluster(n_workers=n_workers, threads_per_worker=threads_per_worker, processes=True,
                        host="127.0.0.1", dashboard_address="127.0.0.1:0",
                        env={"LSGRAV_NUM_THREADS": str(threads_per_worker)})


def active_client() -> Any:
    """The active ``distributed.Client`` as ``distributed.get_client()`` finds it (the one of
    ``with client.as_current():``, else the default one: a ``Client`` made without
    ``set_as_default=False``), or None when there is none or distributed is not installed."""
    try:
        from distributed import get_client
        return get_client()
    except (ImportError, ValueError):
        return None


def submit(members: Iterable[Member], client: Any = None, retries: int = 1) -> list:
    """Submit the members to Dask; returns one ``distributed.Future`` per member, in order,
    whose result is the member's :class:`MemberResult` (or whose exception is the member's
    error). Hand them to :func:`as_completed`, ``distributed.wait`` or ``client.gather``.

    Parameters
    ----------
    members : iterable of Member
    client : distributed.Client, optional
        By default the active client (``distributed.get_client()``).
    retries : int, default 1
        Runs of a failed task that Dask tries again (``Client.submit(..., retries=)``). A
        member on a worker that is lost is run again elsewhere whatever this is.
    """
    members = _checked(members)
    retries = _count(retries, "retries", 0)
    client = client if client is not None else active_client()
    if client is None:
        raise ValueError("submit needs a distributed.Client: give one or start one first")
    token = uuid.uuid4().hex
    futures = []
    for i, m in enumerate(members):
        future = client.submit(run_member, m.problem, m.parameters(), pure=False, retries=retries,
                               key=f"lsgrav-member-{i}-{token}")
        future.lsgrav_member = (m.label, m.problem.name)
        futures.append(future)
    return futures


def _local_pool(threads: int):
    """A pool of ``threads`` threads in this process, each with its share of the cores for
    the gravity sums."""
    share = max(1, _core.thread_limit() // threads)
    return concurrent.futures.ThreadPoolExecutor(threads, thread_name_prefix="lsgrav-member",
                                                 initializer=_core.limit_threads, initargs=(share,))


def _submit_local(pool, members: Sequence[Member]) -> list:
    futures = []
    for m in members:
        future = pool.submit(run_member, m.problem, m.parameters())
        future.lsgrav_member = (m.label, m.problem.name)
        futures.append(future)
    return futures


def _result_of(future) -> MemberResult:
    """The member's result of a finished future, or its error kept with its label."""
    label, profile = future.lsgrav_member
    try:
        error = future.exception()
    except (concurrent.futures.CancelledError, asyncio.CancelledError) as cancelled:
        error = cancelled
    if error is not None:
        return MemberResult.failed(label, profile, error)
    return future.result()


def as_completed(futures: Sequence) -> Iterator[MemberResult]:
    """Yields each member's :class:`MemberResult` as its future finishes (those of
    :func:`submit`, Dask's, or of a local run), a failed member's with its ``error``."""
    futures = list(futures)
    for future in _finishing(futures):
        yield _result_of(future)


def _is_dask(futures: list) -> bool:
    return bool(futures) and type(futures[0]).__module__.startswith("distributed")


def _finishing(futures: list):
    """The futures in the order they finish, Dask's or the thread pool's."""
    if _is_dask(futures):
        from distributed import as_completed as finished
        return finished(futures, loop=futures[0].client.loop)
    return concurrent.futures.as_completed(futures)


class _Progress:
    """Members done so far, on standard error: a bar (tqdm, or distributed's own display
    for Dask) on a terminal, else a plain line at every tenth of the members, with no
    carriage return, for a log file."""

    def __init__(self, total: int, enabled: bool, futures: list):
        self.total, self.done, self.failed = total, 0, 0
        self.begun = time.monotonic()
        self.bar = None
        self.lines = False
        if not enabled:
            return
        terminal = sys.stderr.isatty()
        if terminal and _is_dask(futures):
            from distributed import progress
            # distributed's display; on a terminal it returns when every member is done
            progress(futures, scheduler=futures[0].client.scheduler.address)
        elif terminal:
            try:
                from tqdm import tqdm
                self.bar = tqdm(total=total, unit="member", file=sys.stderr)
            except ImportError:
                self.lines = True
        else:
            self.lines = True

    def advance(self, result: MemberResult) -> None:
        self.done += 1
        self.failed += result.error is not None
        if self.bar is not None:
            self.bar.update(1)
        elif self.lines and (self.done * 10 // self.total > (self.done - 1) * 10 // self.total
                             or self.done == self.total):
            failed = f", {self.failed} failed" if self.failed else ""
            sys.stderr.write(f"lsgrav.ensemble: {self.done}/{self.total} members done{failed}, "
                             f"{time.monotonic() - self.begun:.1f} s\n")
            sys.stderr.flush()

    def close(self) -> None:
        if self.bar is not None:
            self.bar.close()


def _collect(members: Sequence[Member], futures: list, progress: bool):
    shown = _Progress(len(futures), progress, futures)
    index = {id(f): i for i, f in enumerate(futures)}
    results: List[Optional[MemberResult]] = [None] * len(futures)
    try:
        for future in _finishing(futures):
            results[index[id(future)]] = result = _result_of(future)
            shown.advance(result)
    finally:
        shown.close()
    return _gather(members, results)


def run(members: Iterable[Member], client: Any = None, *, threads: Optional[int] = None,
        n_workers: Optional[int] = None, retries: int = 1,
        progress: bool = True) -> Union[EnsembleResult, Dict[str, EnsembleResult]]:
    """Run the members and gather them.

    Where they run:

    * ``client`` given, or a ``distributed.Client`` active (``distributed.get_client()``):
      as Dask tasks on its cluster;
    * ``n_workers=n``: on a ``LocalCluster`` of n worker processes on 127.0.0.1, started
      and closed again (:func:`local_cluster`). Worker processes import the calling script
      again: start them under ``if __name__ == "__main__":``;
    * otherwise on ``threads`` threads of this process (the compiled loop releases the
      GIL), each with its share of the cores for the gravity sums. This needs no
      ``__main__`` guard. Ctrl-C drops the members not yet started; those running finish
      first.

    Parameters
    ----------
    members : iterable of Member
        From the helpers (:func:`noise_members`, :func:`alpha_members`,
        :func:`start_members`, :func:`profile_members`, :func:`crossed`) or made by hand.
    client : distributed.Client, optional
        A LocalCluster's, a scheduler's (``Client("tcp://scheduler:8786")``) or a
        batch-system cluster's of dask-jobqueue.
    threads : int, optional
        Threads of the local run (>= 1); by default as many as the cores allow, at most one
        per member.
    n_workers : int, optional
        Worker processes of a LocalCluster (>= 1).
    retries : int, default 1
        Dask's retries of a failed task (see :func:`submit`).
    progress : bool, default True
        Show progress on standard error: a bar on a terminal (distributed's display for
        Dask, tqdm otherwise), one line per tenth of the members in a log file.

    Returns
    -------
    EnsembleResult, or dict of profile name -> EnsembleResult when the members span
    several profiles. The results equal :func:`run_serial`'s; a member that failed is in
    ``members`` with its ``error`` and counts in no statistic.
    """
    members = _checked(members)
    if threads is not None:
        threads = _count(threads, "threads")
    if n_workers is not None:
        n_workers = _count(n_workers, "n_workers")
    chosen = [name for name, value in (("client", client), ("threads", threads), ("n_workers", n_workers))
              if value is not None]
    if len(chosen) > 1:
        raise ValueError(f"give one of client, threads and n_workers, not {' and '.join(chosen)}")
    if n_workers is not None:
        from distributed import Client
        with local_cluster(n_workers) as cluster, Client(cluster) as own:
            return _collect(members, submit(members, own, retries), progress)
    if client is None and threads is None:
        client = active_client()
    if client is not None:
        return _collect(members, submit(members, client, retries), progress)
    threads = threads or max(1, min(len(members), _core.thread_limit()))
    with _local_pool(threads) as pool:
        futures = _submit_local(pool, members)
        try:
            return _collect(members, futures, progress)
        except KeyboardInterrupt:
            for future in futures:
                future.cancel()
            raise
