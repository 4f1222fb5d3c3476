"""Builds the Python package's native module with the project's CMake build
for pip (pyproject.toml holds the rest). The CMake build folder is
build/pip; FOLIUM_CMAKE_ARGS adds options to its configuration."""

import os
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = os.path.join(SOURCE, "build", "pip")
        configure = ["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DPython_EXECUTABLE=" + sys.executable, "-DFOLIUM_BUILD_TESTS=OFF", "-DFOLIUM_BUILD_BENCH=OFF",
                     "-DFOLIUM_BUILD_EXAMPLES=OFF", "-DFOLIUM_BUILD_SAMPLES=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        configure += shlex.split(os.environ.get("FOLIUM_CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build, "--target", "folium_python", "-j", str(os.cpu_count() or 1)], check=True)
        built = [name for name in os.listdir(os.path.join(build, "python", "folium")) if name.startswith("_folium")]
        if len(built) != 1:
            raise RuntimeError("the CMake build made no single _folium module: %r" % built)
        target = self.get_ext_fullpath(extension.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "folium", built[0]), target)


setup(ext_modules=[Extension("folium._folium", sources=[])], cmdclass={"build_ext": CMakeBuild})
