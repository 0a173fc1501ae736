#!/usr/bin/env bash
# Installs what is missing, checks the floors, builds and runs every test in the normal build and
# in the sanitizer build, gives each fuzz target a short bounded run, and ends with one summary.
# KW_FUZZ_SECONDS sets the fuzz run's length (60), KW_JOBS the build and test jobs and the fuzz
# targets run at once (all cores).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
jobs=${KW_JOBS:-$(nproc)}
seconds=${KW_FUZZ_SECONDS:-60}
started=$SECONDS
summary=()
status=0
builds=()         # "preset total failed" per build that ran its tests
declare -A failing=() # test name -> the builds it failed in

finish() {
  local totals=() total=0 preset count failed
  for entry in "${builds[@]}"; do
    read -r preset count failed <<<"$entry"
    totals+=("$count"); ((count > total)) && total=$count
  done
  # Each test counts once: passed when it passed in every build.
  local failed_once=${#failing[@]}
  echo
  echo "== summary"
  if ((${#builds[@]})); then
    if [[ $(printf '%s\n' "${totals[@]}" | sort -u | wc -l) -eq 1 ]]; then
      echo "$total tests in each of ${#builds[@]} builds"
    else
      echo "tests in each build: ${builds[*]}"
    fi
  fi
  printf '%s\n' "${summary[@]}"
  for name in "${!failing[@]}"; do echo "FAILED: $name (${failing[$name]})"; done
  echo "elapsed: $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s;" \
    "logs: build/<preset>/ctest.log, build/fuzz/<target>.log"
  if ((status)); then echo "result: FAILED"; else echo "result: all passed"; fi
  echo "tests: $((total - failed_once)) passed, $failed_once failed"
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
  echo "== $preset tests (failures only; every test is in the log)"
  log=build/$preset/ctest.log
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" |
    grep --line-buffered -Ev '^ +Start +[0-9]+: |Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
  line=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [[ -z $line ]]; then
    summary+=("$preset: tests did not run (see $log)"); status=1; continue
  fi
  failed=${line%% *}; total=${line##* }
  summary+=("$preset: $((total - failed)) passed, $failed failed ($log)")
  builds+=("$preset $total $failed")
  while read -r name; do
    [[ -n $name ]] && failing[$name]+="${failing[$name]:+, }$preset"
  done < <(sed -n '/The following tests FAILED:/,$p' "$log" | grep -Eo '^[[:space:]]+[0-9]+ - [^ ]+' |
           sed -E 's/^[[:space:]]+[0-9]+ - //')
  ((failed)) && status=1
done

echo "== fuzz smoke run (${seconds} s a target, $jobs at once)"
if ! cmake --preset fuzz >/dev/null || ! cmake --build --preset fuzz -j "$jobs"; then
  summary+=("fuzz: build FAILED"); status=1; finish
fi
# Crash stacks come with file names and lines.
ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer || true)
export ASAN_SYMBOLIZER_PATH
declare -A names codes # pid -> target, target -> exit code
order=()
collect() { # waits for one run to end
  local pid
  wait -n -p pid; codes[${names[$pid]}]=$?
}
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
  while (($(jobs -rp | wc -l) >= jobs)); do collect; done
  # The targets' sandbox folders go to a folder of the run's own, removed when it ends.
  tmp=build/fuzz/tmp/$name
  rm -rf "$tmp"; mkdir -p "$tmp"
  TMPDIR=$PWD/$tmp "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "${options[@]}" "${inputs[@]}" >"build/fuzz/$name.log" 2>&1 &
  names[$!]=$name
  order+=("$name")
done
while (($(jobs -rp | wc -l))); do collect; done
rm -rf build/fuzz/tmp
for name in "${order[@]}"; do
  rc=${codes[$name]}
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "build/fuzz/$name.log" | grep -Eo '[0-9]+$')
  if ((rc == 0)); then
    summary+=("fuzz $name: ${runs:-?} executions")
  else
    echo "fuzz $name FAILED:"; tail -60 "build/fuzz/$name.log"
    summary+=("fuzz $name: FAILED after ${runs:-?} executions (build/fuzz/$name.log)"); status=1
  fi
done
finish
