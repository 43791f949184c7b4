"""The package as a user gets it: an sdist made from a copy of the sources, a wheel built
from that sdist alone, installed into a fresh environment and run with the sources gone;
the wheel needs no FFTW on the machine, and a build without its tools says which are
missing."""
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import zipfile

import pytest

from conftest import SOURCE_DIR

pytest.importorskip("build")


def run(command, cwd, check=True, env=None):
    done = subprocess.run([str(c) for c in command], cwd=cwd, capture_output=True, text=True, timeout=600,
                          stdin=subprocess.DEVNULL, env=env)
    assert not check or done.returncode == 0, done.stdout + done.stderr
    return done


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    """The sdist, and the wheel built from it after the sdist's sources are gone."""
    work = tmp_path_factory.mktemp("package")
    copy = work / "checkout"
    shutil.copytree(SOURCE_DIR, copy, ignore=shutil.ignore_patterns("build*", "dist", ".git", "*.egg-info",
                                                                     "__pycache__"))
    run([sys.executable, "-m", "build", "--sdist", "--no-isolation", "--outdir", work, copy], work)
    shutil.rmtree(copy)
    sdist = next(work.glob("lsgrav-*.tar.gz"))
    with tarfile.open(sdist) as archive:
        archive.extractall(work / "unpacked")
    source = next((work / "unpacked").iterdir())
    env = {**os.environ, "CMAKE_BUILD_PARALLEL_LEVEL": "6"}
    run([sys.executable, "-m", "pip", "wheel", "--no-deps", "--no-build-isolation", "--no-index",
         "-w", work, source], work, env=env)
    shutil.rmtree(work / "unpacked")
    return sdist, next(work.glob("lsgrav-*.whl"))


def environment(folder, system_packages=True):
    options = ["--system-site-packages"] if system_packages else []
    run([sys.executable, "-m", "venv", *options, folder], folder.parent)
    return folder / "bin" / "python"


def clean_env():
    return {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LSGRAV_SOURCE_DIR")}


def test_the_wheel_of_the_sdist_runs_in_a_fresh_environment(wheel, tmp_path):
    sdist, built = wheel
    with tarfile.open(sdist) as archive:
        names = archive.getnames()
    for needed in ("CMakeLists.txt", "setup.py", "COPYING", "gravity/CMakeLists.txt", "python/src/pyBand.cpp",
                   "python/lsgrav/py.typed", "examples/twoBodies.csv"):
        assert any(name.endswith("/" + needed) for name in names), needed
    with zipfile.ZipFile(built) as archive:
        names = archive.namelist()
    assert {"lsgrav/py.typed", "lsgrav/data/twoBodies.csv"} <= set(names)
    assert any(name.endswith(".dist-info/COPYING") for name in names)
    metadata = archive_text(built, "METADATA")
    assert "Requires-Dist: numpy (>=1.21)" in metadata and "Requires-Dist: matplotlib (>=3.6)" in metadata

    python = environment(tmp_path / "venv")
    run([python, "-m", "pip", "install", "--no-deps", "--no-index", built], tmp_path)
    env = clean_env()
    done = run([python, "-c", "import lsgrav, pathlib; print(lsgrav.__file__); print(lsgrav.__version__); "
                "s, g, e = lsgrav.datasets.two_bodies(); print(len(s))"], tmp_path, env=env)
    where, version, stations = done.stdout.split()
    assert pathlib.Path(where).is_relative_to(tmp_path / "venv") and stations == "70"
    assert f"\nVersion: {version}\n" in metadata and built.name.startswith(f"lsgrav-{version}-")
    done = run([python, "-m", "lsgrav.demo", "--rows", "20", "--columns", "40", "--figure", "demo.png"],
               tmp_path, env=env)
    assert "stop reason" in done.stdout and (tmp_path / "demo.png").read_bytes()[:4] == b"\x89PNG"

    package = pathlib.Path(where).parent
    extension = next(package.glob("_core*.so"))
    linked = run(["ldd", extension], tmp_path).stdout
    assert "fftw" not in linked and "not found" not in linked
    assert f"libsleef.so.3 => {package}/libsleef.so.3" in linked  # bundled, with its licence
    assert (package / "libsleef.so.3.copyright").exists() and (package / "libfftw3.copyright").exists()
    # Imported and run where the system's FFTW and SLEEF cannot be loaded at all.
    cache = run(["/sbin/ldconfig", "-p"], tmp_path).stdout
    system = [pathlib.Path(cache.split(f"{name} ")[1].split("=> ")[1].split()[0]).resolve()
              for name in ("libfftw3.so.3", "libsleef.so.3")]
    hide = " && ".join(f"mount --bind /dev/null {library}" for library in system)
    probe = ("import ctypes, lsgrav, numpy\n"
             f"for path in {[str(p) for p in system]!r}:\n"
             "  try:\n    ctypes.CDLL(path)\n  except OSError:\n    print('hidden')\n"
             "print(lsgrav.section_gravity(numpy.array([[-1.0, 1], [1, 1]]), "
             "lsgrav.Section.from_centres([5, 15], [5, 15]), [[0, 0]], 1.0)[0, 0] > 0)\n")
    (tmp_path / "probe.py").write_text(probe)
    hidden = run(["unshare", "--mount", "sh", "-c", f"{hide} && {python} probe.py"], tmp_path, check=False,
                 env=env)
    if hidden.returncode != 0 and "unshare" in hidden.stderr:
        pytest.skip(f"cannot hide FFTW and SLEEF here (needs root): {hidden.stderr.strip()}")
    assert hidden.stdout.split() == ["hidden", "hidden", "True"], hidden.stderr


def archive_text(built, name):
    with zipfile.ZipFile(built) as archive:
        return archive.read(next(n for n in archive.namelist() if n.endswith(".dist-info/" + name))).decode()


def test_missing_build_tools_and_numpy_are_named(wheel, tmp_path):
    sdist, built = wheel
    python = environment(tmp_path / "bare", system_packages=False)
    with tarfile.open(sdist) as archive:
        archive.extractall(tmp_path)
    source = next(p for p in tmp_path.iterdir() if p.name.startswith("lsgrav-"))
    done = run([python, "setup.py", "bdist_wheel"], source, check=False, env=clean_env())
    assert done.returncode != 0 and "invalid command" not in done.stderr
    assert "lsgrav's build needs: wheel" in done.stderr and "pybind11" in done.stderr
    run([python, "-m", "pip", "install", "--no-deps", "--no-index", built], tmp_path)
    done = run([python, "-c", "import lsgrav"], tmp_path, check=False, env=clean_env())
    assert "lsgrav needs numpy (>= 1.21)" in done.stderr


def test_every_public_function_has_type_hints():
    import inspect

    import lsgrav
    from lsgrav import datasets, ensemble, results
    unhinted = []
    for module in (lsgrav, ensemble, results, datasets):
        for name in getattr(module, "__all__", [n for n in dir(module) if not n.startswith("_")]):
            function = getattr(module, name)
            if not inspect.isfunction(function) or not function.__module__.startswith("lsgrav"):
                continue
            signature = inspect.signature(function)
            unhinted += [f"{name}({p.name})" for p in signature.parameters.values()
                         if p.annotation is p.empty]
            if signature.return_annotation is signature.empty:
                unhinted.append(f"{name} ->")
    assert not unhinted
