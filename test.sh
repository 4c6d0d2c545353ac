#!/usr/bin/env bash
# Sets everything up, builds the sanitised test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# Relative ccache keys for this build and the fuzz build (see setup.sh).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Every include of src/ points down or sideways (docs/architecture.md, "Rooms").
python3 tools/check_layers.py
./setup.sh debug
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
# Tests that need an OpenGL context carry the label "gl" and run under Xvfb
# on the X11 platform: the offscreen platform has no OpenGL widgets. A gl
# test that fails is run once more: the leak checker has crashed at exit
# (in its own tracer thread, beside Mesa's) after a test that passed. A
# test that fails twice fails the run.
ctest --output-on-failure -j "$(nproc)" -LE gl
if ctest -N -L gl | grep -q 'Total Tests: [1-9]'; then
  QT_QPA_PLATFORM=xcb xvfb-run -a ctest --output-on-failure --repeat until-pass:2 -L gl
fi
cd ..
# A short run of every fuzz target under the sanitisers (skipped without clang).
tests/fuzz/run_fuzzers.sh "${FUZZ_SECONDS:-20}"
