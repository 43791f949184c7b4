#!/usr/bin/env bash
# run-octave.sh MEXDIR SOURCEDIR CODE: runs CODE in octave-cli with the built modules,
# the toolbox's .m files and the Octave tests on the path. Standard input is closed,
# so a module that pauses for a character reads end-of-file instead of waiting.
set -euo pipefail
mexdir=$1 srcdir=$2 code=$3
exec "${OCTAVE_CLI:-octave-cli}" --norc --quiet --no-history --eval \
  "addpath('$mexdir'); addpath('$srcdir/inst'); addpath('$srcdir/tests/octave'); $code" </dev/null
