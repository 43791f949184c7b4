#!/usr/bin/env bash
# make-package.sh [OUTDIR]: builds OUTDIR/lsgrav-<version>.tar.gz (default OUTDIR: dist/),
# an archive that Octave's "pkg install" takes: DESCRIPTION, INDEX, COPYING, src/ with
# copies of the module sources and a Makefile, inst/ with the .m functions and the demo.
# The modules' help files go beside the modules (Octave reads a module's help only
# from a same-named .m in its own folder), so src/Makefile copies them there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)
version=$(sed -n 's/^project(lsgrav VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
date=$(git -C "$root" log -1 --format=%cs 2>/dev/null || date +%F)
name=lsgrav-$version

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg=$stage/$name
mkdir -p "$pkg/src/help" "$pkg/inst"

for dir in narrowband narrowband_mex gravity mexglue; do
  mkdir -p "$pkg/src/$dir"
  cp "$root/$dir"/*.h "$root/$dir"/*.cpp "$pkg/src/$dir/"
done
cp "$root/mexglue/mexExports.map" "$pkg/src/mexglue/"
cp "$root/inst/help/"*.m "$pkg/src/help/"
cp "$root/inst/"*.m "$root/demo/"*.m "$pkg/inst/"
cp "$root/COPYING" "$pkg/"

cat > "$pkg/DESCRIPTION" <<DESC
Name: lsgrav
Version: $version
Date: $date
Author: The lsgrav developers
Maintainer: The lsgrav developers
Title: Narrow-band level sets and 2-D gravity for level-set inversion
Description: A narrow-band level-set engine (bandInit, frontStep, bandRefresh)
 and a 2-D gravity forward model (fieldFromLevel, fieldDeltaBand) as compiled
 MEX modules, with zeroLevelSet and a demo inversion of synthetic gravity data.
License: GPLv3+
Depends: octave (>= 7.0.0)
BuildRequires: libfftw3-dev
DESC

cat > "$pkg/INDEX" <<'INDEX'
lsgrav >> Level sets and gravity
Level-set front
 bandInit
 frontStep
 bandRefresh
 zeroLevelSet
Gravity
 fieldFromLevel
 fieldDeltaBand
Demo
 lsgravDemo
 demoModel
 misfitSpeed
 drawDemo
INDEX

# The Makefile's recipe lines need tabs.
sed 's/^    /\t/' > "$pkg/src/Makefile" <<'MAKE'
# Builds the five modules with mkoctfile --mex (pkg sets MKOCTFILE and OCTAVE_CONFIG)
# and puts each module's help file in the folder where pkg installs the modules.
MKOCTFILE ?= mkoctfile
OCTAVE_CONFIG ?= octave-config
ARCH := $(shell $(OCTAVE_CONFIG) -p CANONICAL_HOST_TYPE)-$(shell $(OCTAVE_CONFIG) -p API_VERSION)

export CXXFLAGS := -std=c++17 -O2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -pthread
INCLUDES := -Inarrowband -Inarrowband_mex -Igravity -Imexglue
LINKFLAGS := -Wl,--version-script=mexglue/mexExports.map -Wl,-Bsymbolic -lfftw3 -pthread

LEVELSET_OBJECTS := $(patsubst %.cpp,%.o,$(wildcard narrowband/*.cpp narrowband_mex/*.cpp))
GRAVITY_OBJECTS := $(patsubst %.cpp,%.o,$(wildcard gravity/*.cpp))
LEVELSET_MODULES := frontStep bandRefresh bandInit
GRAVITY_MODULES := fieldFromLevel fieldDeltaBand
MODULES := $(LEVELSET_MODULES) $(GRAVITY_MODULES)

.PHONY: all help clean
all: $(MODULES:=.mex) help

%.o: %.cpp
    $(MKOCTFILE) --mex -c $(INCLUDES) $< -o $@

entry_%.o: mexglue/mexEntry.cpp
    $(MKOCTFILE) --mex -c $(INCLUDES) -DLSGRAV_ENTRY=$*Entry $< -o $@

$(LEVELSET_MODULES:=.mex): %.mex: entry_%.o $(LEVELSET_OBJECTS)
    $(MKOCTFILE) --mex -o $@ $^ $(LINKFLAGS)

$(GRAVITY_MODULES:=.mex): %.mex: entry_%.o $(GRAVITY_OBJECTS)
    $(MKOCTFILE) --mex -o $@ $^ $(LINKFLAGS)

help: $(MODULES:=.mex)
    mkdir -p ../inst/$(ARCH)
    cp help/*.m ../inst/$(ARCH)/

clean:
    rm -f *.mex *.o */*.o
MAKE

tar -C "$stage" -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"
