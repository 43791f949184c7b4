"""The Python example runs and writes its figure, and its path from the survey file to the
model gives Octave's result bit for bit (read, section, start, invert)."""
import subprocess
import sys

import numpy as np

from conftest import SOURCE_DIR, read_arrays

EXAMPLE = SOURCE_DIR / "examples" / "python" / "two_bodies.py"
OCTAVE_PATH = """
[stations, observed, sigma] = lsgravReadStations ('{survey}');
[section, air] = lsgravSurveySection (stations, 150, 20, 'padding', 100);
r = lsgravInvert (observed, stations, section, 350, [], 'sigma', sigma, 'outside', air);
writeArrays ('.', 'Psi', r.Psi); writeArrays ('.', 'chi2', r.chi2);
writeArrays ('.', 'predicted', r.predicted);
"""


def test_example_writes_its_figure(tmp_path):
    figure = tmp_path / "two.png"
    done = subprocess.run([sys.executable, str(EXAMPLE), "--cell-size", "20", "--figure", str(figure)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert figure.read_bytes()[:4] == b"\x89PNG"
    assert "target after" in done.stdout


def test_survey_to_model_equals_octaves(octave, tmp_path):
    sys.path.insert(0, str(EXAMPLE.parent))
    from two_bodies import SURVEY, invert_survey
    (tmp_path / "surveyPath.m").write_text(OCTAVE_PATH.format(survey=SURVEY))
    octave("surveyPath", tmp_path)
    theirs = read_arrays(tmp_path)
    result = invert_survey(20.0)[-1]
    np.testing.assert_array_equal(result.Psi, theirs["Psi"])
    np.testing.assert_array_equal(result.chi2, theirs["chi2"].ravel())
    np.testing.assert_array_equal(result.predicted, theirs["predicted"])
