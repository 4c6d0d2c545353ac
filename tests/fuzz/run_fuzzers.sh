#!/usr/bin/env bash
# Runs each fuzz target for a short while under the sanitisers, several at
# once. The fuzzers are built by the sanitised clang test build (./setup.sh
# debug, build-test/tests/fuzz_<target>) from the same objects as the tests.
# Inputs the fuzzer finds go to build-test/fuzz/corpus/<target>; the corpus
# kept in the repository (tests/fuzz/corpus/<target>) is only read. A crash,
# a sanitiser report, a round-trip mismatch or a hang fails the run; the
# input that did it is left in build-test/fuzz/artifacts/.
# Usage: tests/fuzz/run_fuzzers.sh [seconds of mutation per target, default 3]
# Each target first runs its whole seed corpus (however long that takes),
# then mutates for the seconds given: test.sh passes FUZZ_SECONDS (default
# 3, which keeps the fuzz phase of a run on two cores under two minutes:
# docs/architecture.md, "Building fast"); FUZZ_SECONDS=300 is a longer hunt.
# FUZZ_JOBS sets how many run at once (default: the number of processors).
# FUZZ_SEED sets the fuzzers' random seed (default 1, so that two runs on
# machines of like speed try the same inputs and a finding can be repeated;
# FUZZ_SEED=0 lets each fuzzer pick its own, for longer hunts by hand).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-3}

bin=build-test/tests
out=build-test/fuzz
# clang and its fuzzer runtime are in packages.txt, and setup.sh builds the
# tests with clang when it is there, so under CI a build without fuzzers is a
# broken set-up and fails the run; elsewhere the targets are skipped (the
# test build still replays their corpora).
if ! ls $bin/fuzz_* 2> /dev/null | grep -qv '_replay$'; then
  case "${CI:-}" in
    "" | 0 | false)
      echo "The test build has no libFuzzer fuzzers (it needs clang with libFuzzer): the fuzz targets are skipped."
      exit 0 ;;
    *)
      echo "The test build has no libFuzzer fuzzers (packages clang and libclang-rt-14-dev): the fuzz targets cannot run under CI." >&2
      exit 1 ;;
  esac
fi
jobs=${FUZZ_JOBS:-$(nproc)}

targets=$(cd tests/fuzz && ls *.cpp | grep -v '^ReplayMain' | sed 's/\.cpp$//')
mkdir -p $out/artifacts $out/logs
export QT_QPA_PLATFORM=offscreen
export SECONDS_PER_TARGET=$seconds FUZZ_BIN=$bin FUZZ_OUT=$out FUZZ_SEED=${FUZZ_SEED:-1}
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c '
  t={}
  mkdir -p $FUZZ_OUT/corpus/$t
  # A picture file may announce 16384 pixels per byte, and one stored anew
  # as a bitmap takes seconds per 16 million pixels under the sanitisers:
  # its inputs are kept to 1 KiB (16 million pixels at most) so that a
  # legitimate picture does not pass for a hang.
  extra=""
  [ "$t" = picture_file ] && extra="-max_len=1024"
  # libFuzzer counts -max_total_time from its start, seed corpus included,
  # so a target whose seeds take seconds would get no mutation at all. The
  # mutation time is counted here from the end of the seed corpus ("INITED"
  # in the log); SIGUSR1 then ends the fuzzer between two inputs, with its
  # final statistics and status 0. -max_total_time only caps a stuck run.
  log=$FUZZ_OUT/logs/$t.log
  : > $log
  $FUZZ_BIN/fuzz_$t $extra -seed=$FUZZ_SEED -max_total_time=$((SECONDS_PER_TARGET + 600)) -timeout=10 \
       -print_final_stats=1 -artifact_prefix=$FUZZ_OUT/artifacts/$t- $FUZZ_OUT/corpus/$t tests/fuzz/corpus/$t \
       > $log 2>&1 &
  pid=$!
  while kill -0 $pid 2> /dev/null && ! grep -qs "INITED cov" $log; do sleep 0.1; done
  end=$((${EPOCHREALTIME//[!0-9]/} + SECONDS_PER_TARGET * 1000000))
  while kill -0 $pid 2> /dev/null && [ ${EPOCHREALTIME//[!0-9]/} -lt $end ]; do sleep 0.1; done
  kill -USR1 $pid 2> /dev/null || true
  if wait $pid; then
    echo "fuzz $t: $(grep -o "number_of_executed_units: [0-9]*" $FUZZ_OUT/logs/$t.log | cut -d" " -f2) runs, no finding"
  else
    echo "fuzz $t: FAILED ($FUZZ_OUT/logs/$t.log)"
    tail -40 $FUZZ_OUT/logs/$t.log
    exit 1
  fi' || status=1
exit $status
