"""python3 -m lsgrav.demo writes the demo figure, and its inversion reaches the target."""
import subprocess
import sys

from lsgrav.demo import run_demo


def test_demo_writes_its_figure(tmp_path):
    figure = tmp_path / "demo.png"
    done = subprocess.run([sys.executable, "-m", "lsgrav.demo", "--figure", str(figure), "--rows", "25",
                           "--columns", "50"], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert figure.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "stop reason" in done.stdout


def test_demo_inversion_reaches_its_target():
    result, summary = run_demo(rows=25, columns=50, figure=None)
    assert result.stop_reason == "target" and summary["chi2 / target"] <= 1
    assert abs(summary["mass error %"]) < 10
