"""Builds lsgrav._core with the project's CMake build, then packages it with python/lsgrav.

Only the extension target is built (no MEX modules, tests or benchmarks); the CMake
build folder lives in setuptools' build_temp, so a second install rebuilds only what changed.
"""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DLSGRAV_BUILD_MEX=OFF", "-DLSGRAV_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        try:
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake looks for pybind11's configuration itself
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "lsgrav_python_core",
                        "-j", jobs], check=True)
        built = next((build_dir / "python" / "lsgrav").glob("_core*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("lsgrav._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
