#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets of fuzz/ with clang (coverage, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/, replays the kept regression inputs, then
# runs each target for FUZZ_SECONDS seconds (default 60), one after the other, and prints
# its executions and coverage.
#
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh                  # longer runs
#   FUZZ_TARGETS="fuzz_format fuzz_list_read" bash scripts/fuzz.sh   # some targets only
#
# The corpus grows in build-fuzz/corpus/<target>/ (seeded from fuzz/corpus/<target>/) and
# carries over between runs. A finding (crash, sanitizer report, leak, memory blow-up, or
# one input running over 30 s: a hang) is saved under build-fuzz/findings/<target>/ and
# makes the script fail; keep it in fuzz/regressions/<target>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}
build=$root/build-fuzz

bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

targets=${FUZZ_TARGETS:-$(cd "$build" && ls fuzz_* | grep -v '\.' | sort)}
failed=()
summary=()
for target in $targets; do
  binary=$build/$target
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"

  # Every kept regression input must run clean before the target fuzzes on.
  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    echo "== $target: replaying fuzz/regressions/$target"
    if ! "$binary" -runs=1 $(ls -d "$root"/fuzz/regressions/$target/* | grep -v '\.md$') >"$findings/regressions.log" 2>&1; then
      echo "   a regression input fails again: see $findings/regressions.log"
      failed+=("$target")
      continue
    fi
  fi

  echo "== $target: fuzzing for $seconds s"
  log=$findings/fuzz.log
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
  status=0
  "$binary" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  line="$target: ${runs:-?} executions, coverage ${cov:-?} edges (${ft:-?} features), $seconds s, corpus $(ls "$corpus" | wc -l) inputs"
  if [ "$status" -ne 0 ]; then
    line+=" -- FINDING (status $status), see $log and $findings/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 || true
    failed+=("$target")
  fi
  echo "   $line"
  summary+=("$line")
done

echo
echo "fuzzing summary:"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings or failing regressions in: ${failed[*]}"
  exit 1
fi
