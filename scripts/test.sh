#!/usr/bin/env bash
# Installs what is missing, checks the floors, builds and runs every test in the normal build and
# in the sanitizer build, gives each fuzz target a short bounded run, and ends with one summary.
# KW_FUZZ_SECONDS sets the fuzz run's length (60), KW_JOBS the build and test jobs (all cores).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
jobs=${KW_JOBS:-$(nproc)}
seconds=${KW_FUZZ_SECONDS:-60}
summary=()
status=0
passed_total=0
failed_total=0

finish() {
  echo
  echo "== summary"
  printf '%s\n' "${summary[@]}"
  if ((status)); then echo "result: FAILED"; else echo "result: all passed"; fi
  echo "tests: $passed_total passed, $failed_total failed"
  exit $status
}

echo "== floors"
if python3 scripts/check-floors.py; then
  summary+=("floors: no room includes one above it")
else
  summary+=("floors: FAILED, upward includes listed above"); status=1
fi

for preset in default asan; do
  echo "== $preset build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    summary+=("$preset: build FAILED"); status=1; finish
  fi
  echo "== $preset tests"
  log=build/$preset/ctest.log
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
  line=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [[ -z $line ]]; then
    summary+=("$preset: tests did not run (see $log)"); status=1; continue
  fi
  failed=${line%% *}; total=${line##* }
  summary+=("$preset: $((total - failed)) tests passed, $failed failed")
  passed_total=$((passed_total + total - failed)); failed_total=$((failed_total + failed))
  ((failed)) && status=1
done

echo "== fuzz smoke run (${seconds} s a target)"
if ! cmake --preset fuzz >/dev/null || ! cmake --build --preset fuzz -j "$jobs"; then
  summary+=("fuzz: build FAILED"); status=1; finish
fi
# Crash stacks come with file names and lines.
ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer || true)
export ASAN_SYMBOLIZER_PATH
pids=()
for target in build/fuzz/bin/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  inputs=("$corpus")
  options=()
  if compgen -G "fuzz/seeds/$name/*" >/dev/null; then
    inputs+=("fuzz/seeds/$name")
  elif grep -q FuzzedDataProvider "fuzz/$name.cpp" 2>/dev/null; then
    # Without seeds, inputs read through FuzzedDataProvider would stay a few bytes long.
    options+=(-len_control=0)
  fi
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=600 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "${options[@]}" "${inputs[@]}" >"build/fuzz/$name.log" 2>&1 &
  pids+=("$!:$name")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  wait "$pid"; rc=$?
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "build/fuzz/$name.log" | grep -Eo '[0-9]+$')
  if ((rc == 0)); then
    summary+=("fuzz $name: ${runs:-?} executions")
  else
    echo "fuzz $name FAILED:"; tail -60 "build/fuzz/$name.log"
    summary+=("fuzz $name: FAILED after ${runs:-?} executions (build/fuzz/$name.log)"); status=1
  fi
done
finish
