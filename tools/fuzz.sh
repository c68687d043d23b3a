#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a
# bounded time, two at a time, starting from its seed corpus in
# tests/fuzz/corpus/<target>/ (copied, so the repository's corpus stays as it is).
# Any finding fails the run; the input that found it is kept as
# build/fuzz/findings/<target>-crash-... and the target's output beside it.
#   FUZZ_SECONDS  time per target (default 20)
#   FUZZ_JOBS     targets run at once (default 2)
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-2}
targets=(version_fuzz command_line_fuzz locator_fuzz trimming_fuzz script_fuzz message_plan_fuzz utf16_fuzz)

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 >/dev/null || { echo "fuzz: build failed"; exit 1; }

work=build/fuzz/runs
findings=build/fuzz/findings
rm -rf "$work"
mkdir -p "$work" "$findings"

run_one() {
  local target=$1
  cp -r "tests/fuzz/corpus/$target" "$work/$target"
  # -max_total_time bounds the run; a finding stops it at once with a non-zero exit.
  build/fuzz/tests/fuzz/$target -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$findings/$target-" "$work/$target" >"$work/$target.log" 2>&1
  echo $? >"$work/$target.rc"
}

running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
for target in "${targets[@]}"; do
  rc=$(cat "$work/$target.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $target: ${runs:-?} executions in ${seconds} s, nothing found"
  else
    status=1
    cp "$work/$target.log" "$findings/$target.log"
    echo "fuzz: $target: FINDING (exit $rc); input and output in $findings/"
    grep -m5 -E 'property broken|detail|ERROR|runtime error' "$work/$target.log" | sed 's/^/  /'
  fi
done
exit $status
