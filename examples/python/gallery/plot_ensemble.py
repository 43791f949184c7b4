"""
An ensemble on threads
======================

Sixteen noise realisations of a disc's gravity, each inverted from the same slab, run on
threads of this process (no ``__main__`` guard is needed for threads). The probability
map shows, for each cell, the fraction of the members that fit with the cell inside.
"""
import numpy as np

import lsgrav
from lsgrav import ensemble

section = lsgrav.Section.from_centres(np.arange(30) * 10.0 + 5, np.arange(60) * 10.0 + 5)
X, Z = np.meshgrid(section.x, section.z)
truth = (np.hypot(X - 300, Z - 120) - 50) / section.dz
stations = np.column_stack([np.linspace(0, 600, 31), np.zeros(31)])
observed = lsgrav.section_gravity(truth, section, stations, 400.0, coverage="fractional")
sigma = 0.02 * np.abs(observed).max()

problem = ensemble.Problem(observed, stations, section, 400.0, ensemble.Slab(40, 220), sigma,
                           options={"target_chi2": 2.0 * observed.size}, name="disc")
result = ensemble.run(ensemble.noise_members(problem, 16, seed=1), progress=False)
print(result)
figure = result.plot(truth=truth)
