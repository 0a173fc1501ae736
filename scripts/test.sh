#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the normal build and in the
# sanitizer build, and gives each fuzz target a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz smoke run"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
seconds=${KW_FUZZ_SECONDS:-60}
pids=()
for target in build/fuzz/bin/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=(fuzz/seeds/$name)
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" \
    "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "build/fuzz/$name.log" || true)"
  else
    echo "fuzz $name FAILED:"; tail -40 "build/fuzz/$name.log"; status=1
  fi
done
exit $status
