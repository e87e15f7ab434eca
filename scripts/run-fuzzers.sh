#!/usr/bin/env bash
# Runs the libFuzzer harnesses of the fuzz preset (build them first: cmake --preset fuzz &&
# cmake --build --preset fuzz). Each harness first reads every input of its seed corpus
# (fuzz/corpus/<name>), then fuzzes for the given number of seconds (default 30). Inputs that reach
# new code are kept in build/fuzz/corpus/<name>, failing inputs in build/fuzz/crashes/<name>.
#   scripts/run-fuzzers.sh                 # every harness, 30 seconds each
#   scripts/run-fuzzers.sh 600 zip_reader  # the zip reader for ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[ $# -gt 0 ] && shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do names+=("$(basename "$d")"); done
fi
build=build/fuzz
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for name in "${names[@]}"; do
  exe=$build/fuzz/fuzz_$name
  [ -x "$exe" ] || { echo "no harness $exe: build the fuzz preset first" >&2; exit 1; }
  mkdir -p "$build/corpus/$name" "$build/crashes/$name"
  echo "== $name: seed corpus, then $seconds s of new inputs"
  log="$build/fuzz-$name.log"
  common=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$build/crashes/$name/")
  # -runs=0: every seed once (libFuzzer runs the whole corpus before it starts mutating).
  if ! "$exe" -runs=0 "${common[@]}" "fuzz/corpus/$name" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAILED on its seed corpus: $name" >&2
    exit 1
  fi
  grep -a -E "INITED" "$log" | tail -n 1
  if ! "$exe" -max_total_time="$seconds" -print_final_stats=1 "${common[@]}" "$build/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAILED: $name (failing input in $build/crashes/$name)" >&2
    exit 1
  fi
  grep -a -E "^#[0-9]+[[:space:]]*DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$log" || tail -n 5 "$log"
done
