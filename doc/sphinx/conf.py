"""Sphinx configuration of lsgrav's Python site: the guide (doc/python.md), a page on
clusters, the API from the numpy docstrings and a gallery whose examples run in the build.

Built by `make docs`, which stages this folder with doc/python.md and runs sphinx-build
offline, with the package of the CMake build on the path."""
import os
import pathlib

import lsgrav
from sphinx_gallery.sorting import FileNameSortKey

ROOT = pathlib.Path(os.environ.get("LSGRAV_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))

project = "lsgrav"
author = "The lsgrav developers"
copyright = "the lsgrav developers, GPL-3.0-or-later"
version = release = lsgrav.__version__

extensions = ["sphinx.ext.autodoc", "sphinx.ext.autosummary", "numpydoc", "myst_parser",
              "sphinx_gallery.gen_gallery"]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build", "python.md"]  # included by guide.md and clusters.md
autosummary_generate = True
numpydoc_show_class_members = False
numpydoc_validation_checks = set()
myst_heading_anchors = 3
suppress_warnings = ["myst.xref_missing", "myst.header"]

sphinx_gallery_conf = {
    "examples_dirs": str(ROOT / "examples" / "python" / "gallery"),
    "gallery_dirs": "gallery",
    "filename_pattern": r"/plot_",  # every example runs in the build
    "download_all_examples": False,
    "remove_config_comments": True,
    "within_subsection_order": FileNameSortKey,
}

html_theme = "pydata_sphinx_theme"
html_title = f"lsgrav {version}"
html_theme_options = {"show_prev_next": False}
