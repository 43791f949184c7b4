"""Figures with matplotlib: an inversion's section, data and misfit history, and an
ensemble's probability map. Axes are in metres and mGal, depth points down, and the
colours stay readable in grey. Given a file name, the figure is written (PNG, PDF, SVG
by the suffix) and closed; otherwise it is returned for showing."""
import numpy as np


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


def plot_result(result, section, stations=None, observed=None, sigma=None, truth=None, file=None,
                title=None):
    """Draw an inversion: the section with the recovered body (and the true body or a
    mask), the observed data with error bars against the predicted data, and the chi^2
    history against its target.

    Parameters
    ----------
    result : InversionResult
    section : Section, or the gridinfo of the seed model
    stations : array_like, shape (S, 2), optional
        ``[x, z]`` in metres; without them (seed model) one station per column.
    observed, sigma : array_like, optional
        The data inverted (mGal) and their standard deviations.
    truth : array_like of bool or level set, shape (M, N), optional
        The true body (``True`` or ``<= 0`` inside), drawn as a dashed outline.
    file : str or path, optional
    title : str, optional

    Returns
    -------
    matplotlib.figure.Figure, or the file name when one was given.
    """
    plt = _pyplot()
    M, N = result.Psi.shape
    x, z, extent = _section_axes(section, M, N)
    figure, axes = plt.subplots(3, 1, figsize=(8, 9), height_ratios=[2, 1.3, 1], layout="constrained")
    body, data, misfit = axes

    body.imshow(result.Psi <= 0, cmap="Greys", vmin=0, vmax=1.6, extent=extent, aspect="auto",
                interpolation="nearest")
    body.contour(x, z, result.Psi, levels=[0], colors="black", linewidths=1.2)
    if truth is not None:
        inside = np.asarray(truth)
        inside = inside if inside.dtype == bool else inside <= 0
        body.contour(x, z, inside.astype(float), levels=[0.5], colors="black", linestyles="--",
                     linewidths=1.0)
    body.set_xlim(extent[0], extent[1])
    body.set_ylim(extent[2], extent[3])
    body.set_xlabel("x (m)")
    body.set_ylabel("depth (m)")
    body.set_title(title or f"{result.model} model, {result.coverage} coverage: body after "
                   f"{result.iterations} iterations ({result.stop_reason})"
                   + ("; dashed: true body" if truth is not None else ""), fontsize=9)

    sx = np.asarray(stations)[:, 0] if stations is not None else x
    predicted = np.asarray(result.predicted)
    names = ("gz", "gx")
    markers = ("o", "s")
    for k in range(predicted.shape[1]):
        if observed is not None:
            obs = np.asarray(observed).reshape(len(sx), -1)[:, k]
            err = None
            if sigma is not None:
                spread = np.asarray(sigma, dtype=float)
                spread = spread.reshape(-1, 1) if spread.ndim == 1 else spread
                err = np.broadcast_to(spread, (len(sx), predicted.shape[1]))[:, k]
            data.errorbar(sx, obs, yerr=err, fmt=markers[k], ms=3, color="0.55", mfc="none",
                          elinewidth=0.6, label=f"observed {names[k]}")
        data.plot(sx, predicted[:, k], "-" if k == 0 else "--", color="black", lw=1.2,
                  label=f"predicted {names[k]}")
    data.set_xlabel("x (m)")
    data.set_ylabel("gravity (mGal)")
    data.legend(fontsize=8)

    misfit.semilogy(np.arange(len(result.chi2)), result.chi2, color="black", lw=1.2, label="chi^2")
    misfit.axhline(result.target_chi2, color="0.5", ls="--", lw=1, label="target")
    misfit.set_xlabel("iteration")
    misfit.set_ylabel("chi^2")
    misfit.legend(fontsize=8)
    return _finish(plt, figure, file)


def plot_probability(ensemble_result, file=None, truth=None):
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
