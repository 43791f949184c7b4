"""The README's Python quick start, pasted into a file and run as a script, finishes: its
worker processes import the file again, and the __main__ guard keeps them from running it."""
import os
import re
import subprocess
import sys

from conftest import SOURCE_DIR


def test_the_quick_start_finishes_as_a_script(tmp_path):
    readme = (SOURCE_DIR / "README.md").read_text()
    section = readme.split("## Quick start (Python)", 1)[1]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    assert "ensemble.run(members, n_workers=" in code and 'if __name__ == "__main__":' in code
    (tmp_path / "quick_start.py").write_text(code)
    env = {**os.environ, "LSGRAV_NUM_THREADS": "2"}
    done = subprocess.run([sys.executable, "quick_start.py"], cwd=tmp_path, capture_output=True, text=True,
                          timeout=180, stdin=subprocess.DEVNULL, env=env)
    assert done.returncode == 0, done.stderr[-3000:]
    assert len(done.stderr.splitlines()) < 60  # progress lines and a few warnings, no restarts
    for written in ("twoBodies.png", "twoBodies.nc", "probability.png"):
        assert (tmp_path / written).stat().st_size > 0
