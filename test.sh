#!/usr/bin/env bash
# Sets everything up, builds the sanitised test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# Relative ccache keys for this build and the fuzz build (see setup.sh).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
./setup.sh debug
# Every include of src/ points down or sideways (docs/architecture.md, "Rooms").
python3 tools/check_layers.py
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every outside tool of packages.txt is installed by setup.sh above: a test
# whose tool is missing fails rather than skips (as under CI).
export CI="${CI:-1}"
cd build-test
# Tests that need an OpenGL context carry the label "gl" and run on the X11
# platform, each suite under an Xvfb server of its own (tests/CMakeLists.txt),
# side by side: the offscreen platform has no OpenGL widgets. The leak
# checker has crashed at exit (in its own tracer thread, beside Mesa's) after
# a test that passed: such a test, recognised by its output, runs again, up
# to three times, and is named in the log; the crash has come twice in a row
# on a busy machine. Any other failure fails the run at once.
ctest --output-on-failure -j "$(nproc)" -LE gl
if ctest -N -L gl | grep -q 'Total Tests: [1-9]'; then
  rm -f gl-results.xml
  if ! QT_QPA_PLATFORM=xcb ctest --output-on-failure -j "$(nproc)" -L gl --output-junit gl-results.xml; then
    retry=$(python3 ../tests/leak_checker_exit_crashes.py gl-results.xml)
    while IFS= read -r name; do
      [ -n "$name" ] || continue
      pattern=$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
      for attempt in 1 2 3; do
        echo "Retried: $name (passed, then the leak checker crashed at exit), attempt $attempt"
        rm -f gl-retry.xml
        if QT_QPA_PLATFORM=xcb ctest --output-on-failure -L gl --no-tests=error -R "^${pattern}\$" \
             --output-junit gl-retry.xml; then
          break
        fi
        # Only the same crash after a pass is tried again.
        again=$(python3 ../tests/leak_checker_exit_crashes.py gl-retry.xml)
        if [ "$again" != "$name" ] || [ "$attempt" = 3 ]; then
          exit 1
        fi
      done
    done <<< "$retry"
  fi
fi
cd ..
# A short run of every fuzz target under the sanitisers (without clang:
# skipped, or a failure under CI).
tests/fuzz/run_fuzzers.sh "${FUZZ_SECONDS:-3}"
