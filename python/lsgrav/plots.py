"""Figures with matplotlib: an inversion's data, residuals, section and misfit history,
and an ensemble's probability map. Axes are in metres and mGal, depth points down, and the
colours stay readable in grey. Given a file name, the figure is written (PNG, PDF, SVG
by the suffix) and closed; otherwise nothing is written and the figure is returned."""
import os
from typing import Any, Optional, Union

import numpy as np
from numpy.typing import ArrayLike


def _pyplot():
    import matplotlib.pyplot as plt  # headless, matplotlib falls back to Agg by itself
    return plt


def _finish(plt, figure, file):
    if file is None:
        return figure
    figure.savefig(file, dpi=120)
    plt.close(figure)
    return file


def _section_axes(section, M, N):
    """x and z of the cell centres, and the image extent with depth down."""
    if hasattr(section, "extent"):
        return section.x, section.z, section.extent
    z = np.linspace(section[0], section[1], M)
    x = np.linspace(section[2], section[3], N)
    dz = z[1] - z[0] if M > 1 else 1.0
    dx = x[1] - x[0] if N > 1 else 1.0
    return x, z, (x[0] - dx / 2, x[-1] + dx / 2, z[-1] + dz / 2, z[0] - dz / 2)


def _rounded(mask):
    """A mask as a level set rounded over each cell's 3 x 3 neighbourhood, so that its
    outline runs smoothly through the middle of the cell edges rather than along them."""
    padded = np.pad(np.asarray(mask, dtype=float), 1)
    M, N = np.shape(mask)
    mean = sum(padded[i:i + M, j:j + N] for i in range(3) for j in range(3)) / 9
    return 0.5 - mean


def plot_result(result: Any, section: Any, stations: Optional[ArrayLike] = None,
                observed: Optional[ArrayLike] = None, sigma: Optional[ArrayLike] = None,
                truth: Optional[ArrayLike] = None, file: Union[str, os.PathLike, None] = None,
                title: Optional[str] = None, outside: Optional[ArrayLike] = None, exaggeration: float = 1.0,
                data_unit: str = "mGal") -> Any:
    """Draw an inversion as a geophysicist checks it: the observed data with error bars
    against the predicted data, the residuals in units of sigma under them, the section
    to scale with the recovered body, the ground and the stations, and the chi^2 history.

    Parameters
    ----------
    result : InversionResult
    section : Section, or the gridinfo of the seed model
    stations : array_like, shape (S, 2), optional
        ``[x, z]`` in metres; without them (seed model) one station per column.
    observed, sigma : array_like, optional
        The data inverted (mGal) and their standard deviations.
    truth : array_like of bool or level set, shape (M, N), optional
        The true body (``True`` or ``<= 0`` inside), drawn as a smooth dashed outline (a
        mask rounded over each cell's neighbourhood).
    file : str or path, optional
        Where to write the figure (PNG, PDF, SVG by the suffix); nothing is written
        without it.
    title : str, optional
    outside : array_like of bool, shape (M, N), optional
        The cells kept outside, as :func:`invert` took them (the air of
        :func:`survey_section`): drawn light blue, with the ground line under them.
    exaggeration : float, default 1
        Vertical exaggeration of the section (1: to scale); the section's title states it.
    data_unit : str, default "mGal"
        The unit observed, sigma and predicted data are drawn in (as :func:`unit_scale`
        names it); the seed model's data are drawn in its own units.

    Returns
    -------
    matplotlib.figure.Figure, or the file name when one was given. The parts carry gids
    (``Artist.get_gid``): the axes ``"data"``, ``"residuals"``, ``"section"``, ``"misfit"``;
    the artists ``"observed"``, ``"predicted"``, ``"residual"``, ``"body"``, ``"air"``,
    ``"ground"``, ``"truth"``, ``"stations"``.
    """
    from .stations import unit_scale
    if not (np.isfinite(exaggeration) and exaggeration > 0):
        raise ValueError("exaggeration must be a number > 0 (1 draws the section to scale)")
    if result.model == "seed":  # the seed kernel's data have no physical unit
        data_unit, scale = "seed model units", 1.0
    else:
        scale = unit_scale(data_unit, "gravity")  # mGal per data_unit
    plt = _pyplot()
    M, N = result.Psi.shape
    x, z, extent = _section_axes(section, M, N)
    width, depth = abs(extent[1] - extent[0]), abs(extent[2] - extent[3])
    section_height = min(max(7.0 * exaggeration * depth / width, 1.3), 6.0)
    figure = plt.figure(figsize=(11, 5.2 + section_height), layout="constrained")
    grid = figure.add_gridspec(3, 2, width_ratios=[2.6, 1], height_ratios=[2.1, 1.2, section_height])
    data = figure.add_subplot(grid[0, 0], gid="data")
    residuals = figure.add_subplot(grid[1, 0], sharex=data, gid="residuals")
    body = figure.add_subplot(grid[2, 0], gid="section")
    misfit = figure.add_subplot(grid[0, 1], gid="misfit")
    notes = figure.add_subplot(grid[1:, 1])
    notes.axis("off")
    if title:
        figure.suptitle(title, fontsize=11)

    sx = np.asarray(stations, dtype=float)[:, 0] if stations is not None else x
    order = np.argsort(sx, kind="stable")
    predicted = np.asarray(result.predicted)
    columns = predicted.shape[1]
    obs = np.asarray(observed, dtype=float).reshape(len(sx), -1) if observed is not None else None
    spread = None
    if sigma is not None:
        spread = np.asarray(sigma, dtype=float)
        spread = spread.reshape(-1, 1) if spread.ndim == 1 else spread
        spread = np.broadcast_to(spread, (len(sx), columns))
    names, markers = ("gz", "gx"), ("o", "s")
    for k in range(columns):
        if obs is not None:
            data.errorbar(sx[order], obs[order, k] / scale,
                          yerr=None if spread is None else spread[order, k] / scale, fmt=markers[k], ms=3,
                          color="0.55", mfc="none", elinewidth=0.6, label=f"observed {names[k]}",
                          gid="observed")
        data.plot(sx[order], predicted[order, k] / scale, "-" if k == 0 else "--", color="black", lw=1.2,
                  label=f"predicted {names[k]}", gid="predicted")
        regional = getattr(result, "regional", None)
        if regional is not None and regional.degree >= 0:
            data.plot(sx[order], np.asarray(regional.at_stations)[order, k] / scale, ":", color="black",
                      lw=1.2, label=f"regional {names[k]}", gid="regional")
    data.set_ylabel(f"gravity anomaly ({data_unit})")
    data.set_title("data", fontsize=9)
    data.legend(fontsize=8)
    data.tick_params(labelbottom=False)

    residuals.axhline(0, color="black", lw=0.8)
    unit = "sigma"
    if obs is not None and obs.shape == predicted.shape:
        residual = obs - predicted
        if spread is None:
            residual, unit = residual / scale, data_unit
        else:
            residual = residual / spread
            for level in (-2, 2):
                residuals.axhline(level, color="0.5", ls=":", lw=0.8)
        for k in range(columns):
            residuals.plot(sx[order], residual[order, k], markers[k], ms=3, color="black", mfc="none",
                           gid="residual")
    residuals.set_xlabel("x (m)")
    residuals.set_ylabel(f"residual ({unit})")
    residuals.set_title("residuals: observed - predicted", fontsize=9)

    body.imshow(np.clip(0.5 - result.Psi, 0, 1) if result.coverage == "fractional" else result.Psi <= 0,
                cmap="Greys", vmin=0, vmax=1.6, extent=extent, interpolation="nearest", gid="body")
    if outside is not None:
        air = np.asarray(outside, dtype=bool)
        body.imshow(np.ma.masked_where(~air, air), cmap="Blues", vmin=0, vmax=5, extent=extent,
                    interpolation="nearest", gid="air")
        first = np.where(air.all(axis=0), M, np.argmax(~air, axis=0))
        dz = (z[1] - z[0]) if M > 1 else 1.0
        body.plot(x, z[0] + (first - 0.5) * dz, color="black", lw=1.5, gid="ground")
    if (result.Psi <= 0).any() and (result.Psi > 0).any():
        body.contour(x, z, result.Psi, levels=[0], colors="black", linewidths=1.2)
    if truth is not None:
        level = np.asarray(truth)
        level = _rounded(level) if level.dtype == bool else level
        outline = body.contour(x, z, level, levels=[0], colors="black", linestyles="--", linewidths=1.0)
        for part in [outline] if hasattr(outline, "set_gid") else outline.collections:  # matplotlib < 3.8
            part.set_gid("truth")
    if stations is not None:
        body.plot(sx, np.asarray(stations, dtype=float)[:, 1], "v", color="black", mfc="white", ms=4,
                  gid="stations")
    top = extent[3]
    if stations is not None:  # the stations' markers in view, above the section when they are
        top = min(top, np.asarray(stations, dtype=float)[:, 1].min() - 0.02 * depth)
    body.set_xlim(extent[0], extent[1])
    body.set_ylim(extent[2], top)
    body.set_aspect(exaggeration)
    body.set_xlabel("x (m)")
    body.set_ylabel("depth (m)")
    scale_text = "to scale (vertical exaggeration 1)" if exaggeration == 1 else \
        f"vertical exaggeration {exaggeration:g}"
    shown = "recovered body (grey, solid line)" + (", true body (dashed)" if truth is not None else "")
    body.set_title(f"{shown}; {scale_text}", fontsize=9)

    misfit.semilogy(np.arange(len(result.chi2)), result.chi2, color="black", lw=1.2, label="chi^2")
    misfit.axhline(result.target_chi2, color="0.5", ls="--", lw=1, label="target")
    misfit.set_xlabel("iteration")
    misfit.set_ylabel("chi^2")
    misfit.set_title("misfit", fontsize=9)
    misfit.legend(fontsize=8)

    lines = [f"{result.model} model, {result.coverage} coverage", f"stopped: {result.stop_reason}",
             f"iterations: {result.iterations}",
             f"chi^2: {result.chi2[-1]:.4g} (target {result.target_chi2:.4g})",
             f"mass: {result.mass[-1]:.4g} kg/m", f"pieces: {len(result.pieces)}"]
    notes.text(0, 1, "\n".join(lines), va="top", fontsize=10, transform=notes.transAxes)
    return _finish(plt, figure, file)


def plot_probability(ensemble_result: Any, file: Union[str, os.PathLike, None] = None,
                     truth: Optional[ArrayLike] = None) -> Any:
    """Draw an ensemble's probability map: for each cell, the fraction of the members that
    fit the data with the cell inside the body.

    Parameters
    ----------
    ensemble_result : EnsembleResult
    file : str or path, optional
    truth : array_like, shape (M, N), optional
        The true body, drawn as a dashed outline.
    """
    plt = _pyplot()
    probability = ensemble_result.probability
    M, N = probability.shape
    x, z, extent = _section_axes(ensemble_result.section, M, N)
    figure, axis = plt.subplots(figsize=(8, 4), layout="constrained")
    image = axis.imshow(probability, cmap="Greys", vmin=0, vmax=1, extent=extent, aspect="auto",
                        interpolation="nearest")
    if probability.any():
        axis.contour(x, z, probability, levels=[0.5], colors="black", linewidths=1.0)
    if truth is not None:
        inside = np.asarray(truth)
        inside = inside if inside.dtype == bool else inside <= 0
        axis.contour(x, z, inside.astype(float), levels=[0.5], colors="black", linestyles="--")
    figure.colorbar(image, ax=axis, label="probability inside")
    axis.set_xlabel("x (m)")
    axis.set_ylabel("depth (m)")
    r = ensemble_result
    axis.set_title(f"{r.profile}: {r.fitted} of {len(r.members)} members fit; "
                   f"mass {r.mass_mean:.3g} +- {r.mass_spread:.2g} kg/m"
                   + ("; dashed: true body" if truth is not None else ""), fontsize=9)
    return _finish(plt, figure, file)
