"""Ensembles of inversions on Dask: many start models, noise realisations, values of
alpha or profiles, run as Dask tasks and gathered into what the data demand.

Each :class:`Problem` (one profile: data, stations, section, contrast, start, options) is
sent to the workers once; each task then receives only its :class:`Member`'s few numbers
(a noise seed, an alpha, a start model given by a few numbers, a label) and sends back a
small result (the inside mask packed to bits, the chi^2 and mass histories, the
predicted data). A member runs exactly as :func:`run_member` runs it in the calling
process, so an ensemble on a cluster gives the same results, bit for bit, as the members
run one after another (:func:`run_serial`).

Example
-------
>>> problem = lsgrav.ensemble.Problem(observed, stations, section, 400.0, start, sigma=0.01)
>>> members = lsgrav.ensemble.noise_members(problem, 32, seed=1)
>>> result = lsgrav.ensemble.run(members, n_workers=4)
>>> result.probability        # M x N: fraction of fitting members with the cell inside
>>> result.plot("probability.png")
"""
import pathlib
import sys
import time
from dataclasses import dataclass, field, replace
from typing import Any, Optional

import numpy as np

from .inversion import invert
from .stations import read_stations
from .survey import start_model, survey_section


# ---------------------------------------------------------------- start models

@dataclass(frozen=True)
class Slab:
    """A start model that travels as two numbers: the body fills the section between
    depths ``top`` and ``bottom`` (m), as :func:`lsgrav.start_model` makes it."""

    top: float
    bottom: float

    def psi(self, section):
        """The level set on the section's cells, in cell units (negative inside)."""
        return start_model(section, "slab", [self.top, self.bottom])


@dataclass(frozen=True)
class HalfSpace:
    """A start model that travels as one number: the body fills the section below
    ``depth`` (m)."""

    depth: float

    def psi(self, section):
        return start_model(section, "halfspace", self.depth)


# ---------------------------------------------------------------- problems and members

@dataclass(eq=False)
class Problem:
    """One profile's inversion: the arguments of :func:`lsgrav.invert` that every member on
    it shares. ``start`` is an M x N level set or a start model (:class:`Slab`,
    :class:`HalfSpace`); ``options`` are further keyword arguments of ``invert``."""

    observed: Any
    stations: Any
    section: Any
    contrast: float
    start: Any
    sigma: Any
    options: dict = field(default_factory=dict)
    name: str = "profile"


@dataclass(frozen=True)
class Member:
    """One inversion of an ensemble: its problem and what it changes in it.

    Attributes
    ----------
    problem : Problem
    label : str
    noise_seed : int, optional
        Adds Gaussian noise of the problem's sigma to the observed data, drawn from
        ``numpy.random.default_rng(noise_seed)``.
    alpha : float, optional
        Replaces the problem's alpha.
    start : start model or array, optional
        Replaces the problem's start (a start model travels as its few numbers).
    """

    problem: Problem
    label: str
    noise_seed: Optional[int] = None
    alpha: Optional[float] = None
    start: Any = None

    def parameters(self):
        """What travels to the worker besides the (shared) problem."""
        return {"label": self.label, "noise_seed": self.noise_seed, "alpha": self.alpha,
                "start": self.start}


def survey_problem(file, contrast, depth, cell_size, start, padding=0.0, sigma=None, name=None,
                   **options):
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
    return Problem(observed, stations, section, float(contrast), start,
                   file_sigma if sigma is None else sigma, options={"outside": air, **options},
                   name=name or pathlib.Path(file).stem)


def noise_members(problem, count, seed=0):
    """``count`` members, each with its own noise realisation: seeds ``seed``, ``seed+1``, ...

    Each member adds Gaussian noise of the problem's sigma to the observed data. On data
    that carry noise of sigma already (a survey), a member's data then hold about twice the
    variance, and its chi^2 at the truth is about twice the number of data: give the
    problem ``options={"target_chi2": 2 * n}`` (n data) so that members can fit."""
    return [Member(problem, f"noise {seed + i}", noise_seed=seed + i) for i in range(count)]


def alpha_members(problem, alphas):
    """One member per curvature weight."""
    return [Member(problem, f"alpha {a:g}", alpha=float(a)) for a in alphas]


def start_members(problem, starts):
    """One member per start model (a :class:`Slab`, :class:`HalfSpace` or an M x N array)."""
    return [Member(problem, f"start {i}: {s!r}" if not isinstance(s, np.ndarray) else f"start {i}", start=s)
            for i, s in enumerate(starts)]


def profile_members(problems):
    """One member per profile, as given."""
    return [Member(p, p.name) for p in problems]


def crossed(members, count, seed=0):
    """Each member repeated with ``count`` noise realisations (seeds seed, seed+1, ...)."""
    return [replace(m, label=f"{m.label}, noise {seed + i}", noise_seed=seed + i)
            for m in members for i in range(count)]


# ---------------------------------------------------------------- one member

@dataclass(eq=False)
class MemberResult:
    """What a member's inversion sends back.

    Attributes
    ----------
    label, profile : str
    inside : ndarray of bool, shape (M, N)
        Cells inside the final body (``Psi <= 0``).
    fits : bool
        Whether the final chi^2 is at or below the target.
    chi2, mass : ndarray
        Histories (mass in kg/m per metre of strike).
    predicted : ndarray, shape (S, C)
    stop_reason : str
    iterations : int
    target_chi2 : float
    seconds : float
    """

    label: str
    profile: str
    inside: np.ndarray
    fits: bool
    chi2: np.ndarray
    mass: np.ndarray
    predicted: np.ndarray
    stop_reason: str
    iterations: int
    target_chi2: float
    seconds: float


def run_member(problem, parameters):
    """Runs one member's inversion (this is each Dask task) and returns its small result,
    the inside mask packed to bits."""
    observed = np.asarray(problem.observed, dtype=np.float64)
    if parameters["noise_seed"] is not None:
        rng = np.random.default_rng(parameters["noise_seed"])
        sigma = np.asarray(problem.sigma, dtype=np.float64)
        if sigma.ndim == 1 and observed.ndim == 2:
            sigma = sigma[:, None]
        observed = observed + np.broadcast_to(sigma, observed.shape) * rng.standard_normal(observed.shape)
    start = parameters["start"] if parameters["start"] is not None else problem.start
    if hasattr(start, "psi"):
        start = start.psi(problem.section)
    options = dict(problem.options)
    if parameters["alpha"] is not None:
        options["alpha"] = parameters["alpha"]
    result = invert(observed, problem.stations, problem.section, problem.contrast, start,
                    sigma=problem.sigma, **options)
    inside = result.Psi <= 0
    return {"label": parameters["label"], "profile": problem.name, "shape": inside.shape,
            "inside": np.packbits(inside.ravel(order="F")), "fits": result.fits, "chi2": result.chi2,
            "mass": result.mass, "predicted": result.predicted, "stop_reason": result.stop_reason,
            "iterations": result.iterations, "target_chi2": result.target_chi2, "seconds": result.seconds}


def _unpack(sent):
    M, N = sent.pop("shape")
    inside = np.unpackbits(sent["inside"], count=M * N).astype(bool).reshape((M, N), order="F")
    return MemberResult(**{**sent, "inside": inside})


# ---------------------------------------------------------------- the ensemble

@dataclass(eq=False)
class EnsembleResult:
    """An ensemble on one profile.

    Attributes
    ----------
    profile : str
    section : Section or gridinfo
    members : list of MemberResult
        In the order of the members given.
    fitted : int
        Members whose final chi^2 reached the target.
    probability : ndarray of float64, shape (M, N)
        For each cell, the fraction of the fitting members that have the cell inside;
        zeros when no member fits.
    mass_mean, mass_spread : float
        Mean and standard deviation of the final mass per metre of strike (kg/m) over the
        fitting members, or over all members when none fits.
    """

    profile: str
    section: Any
    members: list
    fitted: int
    probability: np.ndarray
    mass_mean: float
    mass_spread: float

    def plot(self, file=None, **options):
        """The probability map; see :func:`lsgrav.plots.plot_probability`."""
        from .plots import plot_probability
        return plot_probability(self, file, **options)

    def __repr__(self):
        return (f"EnsembleResult({self.profile}: {len(self.members)} members, {self.fitted} fit; "
                f"mass {self.mass_mean:.4g} +- {self.mass_spread:.2g} kg/m)")


def summarise(profile, section, members):
    """The ensemble statistics of one profile's member results."""
    fitting = [m for m in members if m.fits]
    inside = np.array([m.inside for m in fitting]) if fitting else None
    probability = inside.mean(axis=0) if fitting else np.zeros(members[0].inside.shape)
    masses = np.array([m.mass[-1] for m in (fitting or members)])
    return EnsembleResult(profile, section, members, len(fitting), probability, float(masses.mean()),
                          float(masses.std()))


def _gather(members, results):
    by_problem = {}
    for member, result in zip(members, results):
        by_problem.setdefault(id(member.problem), (member.problem, []))[1].append(result)
    out = {problem.name: summarise(problem.name, problem.section, found)
           for problem, found in by_problem.values()}
    return out if len(out) > 1 else next(iter(out.values()))


def _check_names(members):
    problems = {id(m.problem): m.problem for m in members}
    names = [p.name for p in problems.values()]
    if len(set(names)) < len(names):
        raise ValueError("the members' problems must have distinct names (Problem.name), one per profile")


def run_serial(members):
    """The members run one after another in this process: the reference a Dask run equals."""
    _check_names(members)
    return _gather(members, [_unpack(run_member(m.problem, m.parameters())) for m in members])


def local_cluster(n_workers, threads_per_worker=1):
    """A LocalCluster of worker processes on the loopback interface only, each worker with
    ``threads_per_worker`` Dask threads and ``LSGRAV_NUM_THREADS`` gravity threads."""
    from distributed import LocalCluster
    return LocalCluster(n_workers=n_workers, threads_per_worker=threads_per_worker, processes=True,
                        host="127.0.0.1", dashboard_address="127.0.0.1:0",
                        env={"LSGRAV_NUM_THREADS": str(threads_per_worker)})


def run(members, client=None, n_workers=4, progress=True):
    """Run the members as Dask tasks and gather them.

    Parameters
    ----------
    members : list of Member
        From the helpers (:func:`noise_members`, :func:`alpha_members`,
        :func:`start_members`, :func:`profile_members`, :func:`crossed`) or made by hand.
    client : distributed.Client, optional
        Runs on its cluster: a LocalCluster, a scheduler address
        (``Client("tcp://scheduler:8786")``) or a batch-system cluster of dask-jobqueue.
        Without one, a LocalCluster of ``n_workers`` processes on 127.0.0.1 is started and
        closed again.
    n_workers : int, default 4
    progress : bool, default True
        Draw a progress bar on standard error while the members run.

    Returns
    -------
    EnsembleResult, or dict of profile name -> EnsembleResult when the members span
    several profiles. The results equal :func:`run_serial`'s.
    """
    if not members:
        raise ValueError("an ensemble needs at least one member")
    _check_names(members)
    if client is None:
        from distributed import Client
        with local_cluster(n_workers) as cluster, Client(cluster) as own:
            return run(members, own, progress=progress)
    problems = {}
    for m in members:
        problems.setdefault(id(m.problem), m.problem)
    shared = dict(zip(problems, client.scatter(list(problems.values()), broadcast=True, hash=False)))
    futures = [client.submit(run_member, shared[id(m.problem)], m.parameters(), pure=False) for m in members]
    _wait(futures, progress)
    return _gather(members, [_unpack(sent) for sent in client.gather(futures)])


def _wait(futures, progress):
    from distributed import as_completed
    start = time.monotonic()
    done = 0
    for _ in as_completed(futures):
        done += 1
        if progress:
            filled = int(40 * done / len(futures))
            sys.stderr.write(f"\r[{'#' * filled:<40}] {done}/{len(futures)} members | "
                             f"{time.monotonic() - start:5.1f} s")
            sys.stderr.flush()
    if progress:
        sys.stderr.write("\n")
