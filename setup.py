"""Builds lsgrav._core with the project's CMake build, then packages it with python/lsgrav.

Only the extension target is built (no MEX modules, tests or benchmarks), for a wheel that
runs where FFTW and SLEEF are not installed: FFTW's static library is linked in, and the
shared libraries beyond the C and C++ runtimes (SLEEF's) are copied beside the extension,
which looks for them there; each with its licence (from dpkg, where it is known). The CMake
build folder lives in setuptools' build_temp, so a second install rebuilds only what
changed. The version is the project's, from the project() call of CMakeLists.txt.
"""
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"^project\(lsgrav VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text(),
                    re.M).group(1)
# The example survey of lsgrav.datasets, shipped inside the package.
DATA = {"examples/twoBodies.csv": "lsgrav/data/twoBodies.csv"}


def require_build_tools():
    """Stops with the names of the build requirements that are missing, before anything runs."""
    modules = (("wheel", "wheel"), ("pybind11", "pybind11>=2.6"))
    tools = (("cmake", "CMake >= 3.18"), ("pkg-config", "pkg-config"))
    missing = [f"{name} (pip install '{spec}')" for name, spec in modules
               if importlib.util.find_spec(name) is None]
    missing += [f"{tool} ({hint})" for tool, hint in tools if shutil.which(tool) is None]
    if missing:
        sys.exit("lsgrav's build needs: " + "; ".join(missing) + ". With --no-build-isolation pip installs "
                 "none of them; without it pip takes them from a package index. The C++ build also needs a "
                 "C++17 compiler and FFTW's development files (libfftw3-dev).")


# The commands that compile; an sdist needs none of the build tools.
if {"bdist_wheel", "build", "build_ext", "install", "develop", "editable_wheel"} & set(sys.argv[1:]):
    require_build_tools()


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        import pybind11
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DLSGRAV_BUILD_MEX=OFF", "-DLSGRAV_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF",
                     "-DLSGRAV_WHEEL=ON", f"-DPython3_EXECUTABLE={sys.executable}",
                     f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "lsgrav_python_core",
                        "-j", jobs], check=True)
        built = next((build_dir / "python" / "lsgrav").glob("_core*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        cache = (build_dir / "CMakeCache.txt").read_text()
        archive = re.search(r"^LSGRAV_FFTW3_ARCHIVE:FILEPATH=(.*)$", cache, re.M).group(1)
        for library in bundled_libraries(built):
            shutil.copyfile(library, target.parent / library.name)
            copy_licence(library, target.parent / f"{library.name}.copyright")
        copy_licence(pathlib.Path(archive), target.parent / "libfftw3.copyright")


# The runtimes every Linux with a C++ compiler's libraries has: never bundled.
RUNTIMES = ("linux-vdso", "ld-linux", "libc.so", "libm.so", "libstdc++", "libgcc_s", "libpthread", "libdl",
            "librt")


def bundled_libraries(extension):
    """The shared libraries the extension loads beyond the runtimes, as ldd resolves them."""
    listed = subprocess.run(["ldd", str(extension)], capture_output=True, text=True, check=True).stdout
    found = re.findall(r"^\s*(\S+) => (/\S+)", listed, re.M)
    return [pathlib.Path(path) for name, path in found if not name.startswith(RUNTIMES)]


def copy_licence(library, target):
    """The copyright file of the Debian package that holds the library, where dpkg knows it."""
    if shutil.which("dpkg") is None:
        return
    owner = subprocess.run(["dpkg", "-S", str(library.resolve())], capture_output=True, text=True)
    if owner.returncode == 0:
        package = owner.stdout.split(":")[0]
        copyright_file = pathlib.Path("/usr/share/doc") / package / "copyright"
        if copyright_file.exists():
            shutil.copyfile(copyright_file, target)


class WithData(build_py):
    def run(self):
        super().run()
        for source, target in DATA.items():
            path = pathlib.Path(self.build_lib) / target
            path.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(ROOT / source, path)


setup(version=VERSION, ext_modules=[Extension("lsgrav._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild, "build_py": WithData})
