#!/bin/sh
# Runs each fuzz target in turn for SECONDS (default 60) from its seed corpus.
# New inputs and any crash stay in BUILD/tests/fuzz; the seeds in the
# repository are never changed. Exit status 1 when a target found a fault.
# Usage: tests/fuzz/run-fuzzers.sh BUILD [SECONDS]
set -u
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
# The inputs are written to files; a memory-backed folder keeps that cheap.
# libFuzzer ends without running exit handlers, so the folder goes here.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/jm-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
for target in records workbook nominatim gazetteer; do
  case $target in
    workbook) max_len=65536 ;;
    *) max_len=8192 ;;
  esac
  work=$build/tests/fuzz/work-$target
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "$here/corpus/$target"/* "$work/corpus/"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$target" "$work/corpus" -max_total_time="$seconds" -max_len="$max_len" \
       -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
       >"$work/log" 2>&1; then
    status=1
    echo "fuzz_$target found a fault: see $work/log and $work/findings/"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^Done' "$work/log"
done
exit $status
