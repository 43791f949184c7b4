"""The demo inversion: ``python3 -m lsgrav.demo [--figure FILE] [--rows M --columns N]``.

Two bodies of density contrast 400 kg/m^3 (two ellipses) in a section 1 km deep and 2 km
wide, under one surface station above each column. Their gravity (both components,
physical model, mGal) with 1% Gaussian noise is inverted from a broad shallow slab; the
summary is printed and the figure (section, data, misfit history) written.
"""
import argparse
import math
import time
from typing import Optional, Sequence

import numpy as np

from .inversion import invert
from .plots import plot_result
from .section import Section, section_gravity


def demo_model(rows: int = 100, columns: int = 200) -> tuple:
    """The demo's section, stations, true body (level set in cell units) and start.

    Other grid sizes scale the cells, not the 1 km x 2 km section.
    """
    dz, dx = 1000.0 / rows, 2000.0 / columns
    section = Section.from_centres((np.arange(rows) + 0.5) * dz, (np.arange(columns) + 0.5) * dx)
    X, Z = np.meshgrid(section.x, section.z)

    def ellipse(cx, cz, a, b):  # negative inside, about the distance to the boundary (m)
        return (np.hypot((X - cx) / a, (Z - cz) / b) - 1) * min(a, b)

    truth = np.minimum(ellipse(650, 230, 280, 110), ellipse(1400, 410, 200, 120)) / dz
    start = np.maximum(np.maximum(50 - Z, Z - 450), np.maximum(150 - X, X - 1850)) / dz
    stations = np.column_stack([section.x, np.zeros(columns)])
    return section, stations, truth, start


def run_demo(rows: int = 100, columns: int = 200, noise: float = 0.01, seed: int = 7,
             figure: Optional[str] = None, verbose: bool = False) -> tuple:
    """Run the demo; returns ``(result, summary)``, and writes the figure to the file
    ``figure`` when one is given."""
    section, stations, truth, start = demo_model(rows, columns)
    contrast = 400.0
    clean = section_gravity(truth, section, stations, contrast, coverage="fractional")
    sigma = noise * np.abs(clean).max()
    observed = clean + sigma * np.random.default_rng(seed).standard_normal(clean.shape)
    begun = time.perf_counter()
    result = invert(observed, stations, section, contrast, start, sigma=sigma, verbose=verbose)
    elapsed = time.perf_counter() - begun
    cell_area = section.dz * section.dx
    true_mass = contrast * cell_area * np.clip(0.5 - truth, 0, 1).sum()
    inside, true_inside = result.Psi <= 0, truth <= 0
    summary = {
        "grid": f"{rows} x {columns}",
        "iterations": result.iterations,
        "stop reason": result.stop_reason,
        "chi2 / target": result.chi2[-1] / result.target_chi2,
        "misfit reduction": result.chi2[0] / result.chi2[-1],
        "mass error %": 100 * (result.mass[-1] - true_mass) / true_mass,
        "column correlation": float(np.corrcoef(inside.sum(0), true_inside.sum(0))[0, 1]),
        "overlap (IoU)": (inside & true_inside).sum() / max((inside | true_inside).sum(), 1),
        "seconds": elapsed,
    }
    if figure is not None:
        plot_result(result, section, stations, observed, sigma, truth=truth, file=figure,
                    title=f"Demo: two bodies under {columns} stations, 1% noise; black: recovered, "
                          "dashed: true")
    return result, summary


def main(argv: Optional[Sequence[str]] = None) -> None:
    parser = argparse.ArgumentParser(prog="python3 -m lsgrav.demo", description=__doc__.splitlines()[0])
    parser.add_argument("--figure", default="lsgrav-demo.png", help="file of the figure (PNG, PDF, SVG)")
    parser.add_argument("--rows", type=int, default=100)
    parser.add_argument("--columns", type=int, default=200)
    parser.add_argument("--verbose", action="store_true", help="one line per iteration")
    args = parser.parse_args(argv)
    result, summary = run_demo(args.rows, args.columns, figure=args.figure, verbose=args.verbose)
    for name, value in summary.items():
        text = f"{value:.4g}" if isinstance(value, float) and math.isfinite(value) else str(value)
        print(f"{name:<20} {text}")
    print(f"figure               {args.figure}")


if __name__ == "__main__":
    main()
