"""lsgrav: level-set inversion of 2-D gravity profiles.

The narrow-band level-set engine and the gravity models of the lsgrav toolbox, on the
same C++ core as its Octave/MATLAB modules and with the same results.

Conventions (as in the Octave toolbox)
--------------------------------------
* ``Psi`` is an M x N array, ``Psi[r, c]`` is row r, column c. Pixel numbers are
  column-major and 0-based: pixel ``k = r + c*M`` (``numpy.ravel(Psi, order="F")[k]``).
* ``Psi`` is negative inside the body and positive outside.
* Every index that crosses to or from the core is 0-based, as in the Octave modules.
* Array arguments may be any array-like. Real values are converted to float64, integer
  values to int32 (values beyond the int32 range saturate, as ``int32()`` does in
  Octave). A complex, string or object value, or a float where int32 is required, raises
  ``TypeError``; a value of the right kind but the wrong size or content raises
  ``ValueError``. The texts are those of the Octave modules.
* The gravity paths use all cores, and a band of a million pixels or more is copied on up
  to 8, unless ``LSGRAV_NUM_THREADS`` (>= 1) says fewer. Long calls release the GIL.
"""
try:
    import numpy  # noqa: F401
except ImportError as missing:
    raise ImportError("lsgrav needs numpy (>= 1.21): install it (pip install numpy, or Debian's "
                      "python3-numpy) in the environment that imports lsgrav") from missing

from . import _core
from .levelset import Band, band_init, band_refresh, front_step, zero_level_set
from .seedgravity import field_delta_band, field_from_level
from .errors import ArgumentTypeError, ArgumentValueError, EngineError
from .inversion import InversionInterrupted, InversionResult, invert
from .section import Section, cell_attraction, section_gravity, section_gravity_delta
from . import advice, datasets, ensemble, plots
from .boundary import BoundaryPiece, boundary, write_boundary
from .plots import plot_probability, plot_result
from .stations import StationFileError, read_stations, unit_scale, write_stations
from .survey import start_model, survey_section

__all__ = ["Band", "band_init", "band_refresh", "front_step", "zero_level_set",
           "field_from_level", "field_delta_band",
           "Section", "section_gravity", "section_gravity_delta", "cell_attraction",
           "invert", "InversionResult", "InversionInterrupted",
           "read_stations", "write_stations", "unit_scale", "StationFileError",
           "survey_section", "start_model",
           "plot_result", "plot_probability", "ensemble", "plots", "datasets",
           "boundary", "write_boundary", "BoundaryPiece", "advice",
           "ArgumentTypeError", "ArgumentValueError", "EngineError"]
__version__: str = _core.__version__
"""The project's version, compiled into the extension from the project's CMake build."""
