# lsgrav: the two commands of the README, and a few more.
#   make demo    build everything and run the main job (the demo inversion)
#   make test    build everything and run every test (also under the sanitizers)
#   make bench   run the benchmarks
#   make fuzz    run the fuzzers for a bounded time (FUZZ_SECONDS) or count (FUZZ_RUNS)
#   make package build the Octave package dist/lsgrav-<version>.tar.gz
#   make python  install the Python package into the virtual environment $(VENV)
#   make docs    build the Python site (Sphinx, with the gallery) into $(BUILD)/docs
SHELL := /bin/bash
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 120
# Executions per fuzzer instead of a time, e.g. FUZZ_RUNS=10000000 (the fuzzers' bar).
FUZZ_RUNS   ?=
# More libFuzzer options, e.g. FUZZ_FLAGS=-fork=4 for four workers at once.
FUZZ_FLAGS  ?=
# Debian's interpreter, whose numpy, pybind11, matplotlib and dask the Python package uses.
PYTHON      ?= /usr/bin/python3
VENV        ?= $(BUILD)/venv

BUILD_DEPS := cmake make g++ pkg-config libgtest-dev libbenchmark-dev libfftw3-dev libsleef-dev octave liboctave-dev
FUZZ_DEPS  := clang libclang-rt-14-dev
# The demo draws its figure headless through gnuplot (also in the tests).
DEMO_DEPS  := gnuplot-nox fonts-freefont-otf
# The Python site (make docs): Sphinx, the numpy docstrings, Markdown pages and the gallery.
DOCS_DEPS  := python3-sphinx python3-numpydoc python3-sphinx-gallery python3-pydata-sphinx-theme \
              python3-myst-parser
# The Python package: its build, its tests and its virtual environment.
PYTHON_DEPS := python3-dev python3-numpy python3-pybind11 pybind11-dev python3-pytest \
               python3-matplotlib python3-dask python3-distributed python3-venv python3-pip \
               python3-build python3-wheel python3-tqdm python3-xarray python3-netcdf4 python3-pandas

.PHONY: all deps demo-deps build demo test bench fuzz package python docs clean

all: build

deps:
	@scripts/ensure-deps.sh $(BUILD_DEPS) $(PYTHON_DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build $(BUILD) -j $(JOBS)

demo-deps:
	@scripts/ensure-deps.sh $(DEMO_DEPS)

demo: build demo-deps
	scripts/run-octave.sh $(abspath $(BUILD))/mex $(CURDIR) \
	  "addpath('$(CURDIR)/demo'); lsgravDemo('figure', '$(abspath $(BUILD))/lsgravDemo.png');"

test: build demo-deps python
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLSGRAV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd / && $(abspath $(VENV))/bin/python -c "import lsgrav; print('installed:', lsgrav.__file__)"

# The package installed as a user installs it: the sdist, the wheel built from the sdist
# alone, and pip, with Debian's packages seen through the environment's system site
# packages and no package index (so --no-deps: numpy, matplotlib, ... are Debian's).
python: deps
	@test -x $(VENV)/bin/python || $(PYTHON) -m venv --system-site-packages $(VENV)
	rm -rf $(BUILD)/dist
	$(PYTHON) -m build --sdist --no-isolation --outdir $(BUILD)/dist . > /dev/null
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) $(VENV)/bin/python -m pip wheel --quiet --no-deps \
	  --no-build-isolation --no-index -w $(BUILD)/dist $(BUILD)/dist/lsgrav-*.tar.gz
	$(VENV)/bin/python -m pip install --quiet --force-reinstall --no-deps --no-index $(BUILD)/dist/lsgrav-*.whl

# The Python site in $(BUILD)/docs, offline: the guide, the API from the docstrings and the
# gallery, whose examples run as it is built. Staged in $(BUILD)/docs-source, so that the
# gallery's generated pages stay out of the sources.
docs: build
	@scripts/ensure-deps.sh $(DOCS_DEPS)
	rm -rf $(BUILD)/docs-source $(BUILD)/docs
	cp -r doc/sphinx $(BUILD)/docs-source
	cp doc/python.md $(BUILD)/docs-source/
	PYTHONPATH=$(abspath $(BUILD))/python MPLBACKEND=Agg LSGRAV_SOURCE_DIR=$(CURDIR) \
	  $(PYTHON) -m sphinx -q -b html -d $(BUILD)/docs-doctrees $(BUILD)/docs-source $(BUILD)/docs
	@echo "site: $(BUILD)/docs/index.html"

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done
	@for b in bench/python/bench_*.py; do \
	  echo "== $$b"; PYTHONPATH=$(abspath $(BUILD))/python $(PYTHON) "$$b" || exit 1; \
	done

fuzz: deps
	@scripts/ensure-deps.sh $(FUZZ_DEPS)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLSGRAV_FUZZ=ON \
	  -DLSGRAV_BUILD_MEX=OFF -DLSGRAV_BUILD_BENCH=OFF -DLSGRAV_BUILD_PYTHON=OFF -DBUILD_TESTING=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$(basename $$f); \
	  "$$f" $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS),-max_total_time=$(FUZZ_SECONDS)) -print_final_stats=1 $(FUZZ_FLAGS) \
	    $(FUZZ_BUILD)/corpus/$$(basename $$f) || exit 1; \
	done

package:
	scripts/make-package.sh $(CURDIR)/dist

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) python/lsgrav.egg-info
