#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) and runs each for SECONDS (default 60), one after another.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. bash scripts/fuzz.sh 3600 param_pipeline
#
# TARGET is a name of tests/fuzz/<name>_fuzz.cpp; without one, every target runs. Each target grows
# its own working corpus in build/fuzz/corpus/<name> (kept between runs, so long runs add up),
# starting from the seeds in tests/fuzz/corpus/<name>. A finding stops that target and is written
# to build/fuzz/findings/<name>-*; the script then names it and exits with status 1. To keep a
# finding as a regression input, fix it, then copy the file into tests/fuzz/corpus/<name>/ (the
# unit tests replay every file there: ctest -R fuzz_corpus).
#
# Environment: TAVRIN_FUZZ_SECONDS (the default of SECONDS), TAVRIN_FUZZ_SKIP_BUILD=1,
# TAVRIN_FUZZ_JOBS (targets run at the same time, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-${TAVRIN_FUZZ_SECONDS:-60}}"
shift || true
jobs="${TAVRIN_FUZZ_JOBS:-1}"

if [ "${TAVRIN_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$src" _fuzz.cpp)"
    targets+=("$name")
  done
fi

bin="$root/build/fuzz/tests/fuzz"
work="$root/build/fuzz"
mkdir -p "$work/findings" "$work/logs"

# run_target NAME: one target for the given time; its summary line goes to logs/NAME.summary.
run_target() {
  local name="$1" corpus="$work/corpus/$1" seeds="$root/tests/fuzz/corpus/$1" log="$work/logs/$1.log"
  local dict=() status=0
  [ -x "$bin/fuzz_$name" ] || { echo "fuzz: no target fuzz_$name" >&2; return 2; }
  mkdir -p "$corpus"
  if [ -f "$root/tests/fuzz/$name.dict" ]; then dict=(-dict="$root/tests/fuzz/$name.dict"); fi
  # Timeouts and memory: a run of any target takes milliseconds and a few megabytes; an input that
  # takes 10 s or 1 GB is a finding. A small quarantine and short allocation stacks keep the runs
  # quick; to look into a finding, run the target on its file alone with the sanitizers' defaults.
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=2" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$bin/fuzz_$name" "$corpus" "$seeds" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/findings/$name-" \
    >"$log" 2>&1 || status=$?
  local runs
  runs="$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n1)"
  echo "$name executions=${runs:-?} seconds=$seconds corpus=$(find "$corpus" -type f | wc -l) status=$status" \
    >"$work/logs/$name.summary"
  cat "$work/logs/$name.summary"
  if [ "$status" != 0 ]; then
    echo "fuzz: $name found something; the input is in $work/findings/, the report below" >&2
    grep -E -A40 'ERROR|==[0-9]+==|broken|deadly|Test unit written' "$log" | head -n 80 >&2 || tail -n 60 "$log" >&2
  fi
  return "$status"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
failed=0
running=0
pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=("$!")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
    running=$((running - 1))
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

# Executions so far in each target's history on this machine (every run adds to it).
total="$work/logs/executions-total.txt"
touch "$total"
for name in "${targets[@]}"; do
  runs="$(sed -n 's/.*executions=\([0-9]*\).*/\1/p' "$work/logs/$name.summary")"
  [ -n "$runs" ] || continue
  awk -v n="$name" -v r="$runs" -v s="$seconds" '
    $1 == n { $2 += r; $3 += s; found = 1 } { print }
    END { if (!found) print n, r, s }' "$total" >"$total.new"
  mv "$total.new" "$total"
done
echo "fuzz: executions and seconds so far per target ($total):"
sed 's/^/  /' "$total"
exit "$failed"
