#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (their own build, build-fuzz)
# and runs each for a short while under the sanitisers, several at once.
# Inputs the fuzzer finds go to build-fuzz/corpus/<target>; the corpus kept
# in the repository (tests/fuzz/corpus/<target>) is only read. A crash, a
# sanitiser report, a round-trip mismatch or a hang fails the run; the input
# that did it is left in build-fuzz/artifacts/.
# Usage: tests/fuzz/run_fuzzers.sh [seconds per target, default 20]
# FUZZ_JOBS sets how many run at once (default: the number of processors).
# On two cores the twenty-four targets take twelve rounds of 20 s (four
# minutes); lower the default when many more targets are added.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  > "$probe/probe.cpp"
# clang and its fuzzer runtime are in packages.txt, so under CI a failed probe
# is a broken set-up and fails the run; elsewhere the targets are skipped (the
# normal build still replays their corpora).
if ! command -v clang++ > /dev/null; then
  probe_error="clang++ is not installed"
elif ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2> "$probe/errors"; then
  probe_error="clang++ cannot link a libFuzzer target: $(cat "$probe/errors")"
fi
if [ -n "${probe_error:-}" ]; then
  case "${CI:-}" in
    "" | 0 | false)
      echo "$probe_error: the fuzz targets are skipped."
      exit 0 ;;
    *)
      echo "$probe_error (packages clang and libclang-rt-dev): the fuzz targets cannot run under CI." >&2
      exit 1 ;;
  esac
fi

CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja > /dev/null
jobs=${FUZZ_JOBS:-$(nproc)}
cmake --build build-fuzz -j "$jobs"

targets=$(cd tests/fuzz && ls *.cpp | grep -v '^ReplayMain' | sed 's/\.cpp$//')
mkdir -p build-fuzz/artifacts build-fuzz/logs
export QT_QPA_PLATFORM=offscreen
export SECONDS_PER_TARGET=$seconds
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c '
  t={}
  mkdir -p build-fuzz/corpus/$t
  # A picture file may announce 16384 pixels per byte, and one stored anew
  # as a bitmap takes seconds per 16 million pixels under the sanitisers:
  # its inputs are kept to 1 KiB (16 million pixels at most) so that a
  # legitimate picture does not pass for a hang.
  extra=""
  [ "$t" = picture_file ] && extra="-max_len=1024"
  if build-fuzz/fuzz_$t $extra -max_total_time=$SECONDS_PER_TARGET -timeout=10 -print_final_stats=1 \
       -artifact_prefix=build-fuzz/artifacts/$t- build-fuzz/corpus/$t tests/fuzz/corpus/$t \
       > build-fuzz/logs/$t.log 2>&1; then
    echo "fuzz $t: $(grep -o "number_of_executed_units: [0-9]*" build-fuzz/logs/$t.log | cut -d" " -f2) runs, no finding"
  else
    echo "fuzz $t: FAILED (build-fuzz/logs/$t.log)"
    tail -40 build-fuzz/logs/$t.log
    exit 1
  fi' || status=1
exit $status
