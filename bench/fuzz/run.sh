#!/usr/bin/env bash
# Runs every fuzz target of the readers for SECONDS each and prints one line
# per target:
#
#   <name> target execs <executions> cov <coverage> findings <count>
#
# then the folder holding the run (work corpora, logs, crash artifacts).
# Exits non-zero when any target found a crash, a hang, a leak or ran out of
# memory.
#
#   bench/fuzz/run.sh SECONDS [TARGET...]
#
# Builds the fuzz build (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz when needed. Each target starts from a copy of its seeds in
# fuzz/corpus/<name>, so the seeds in the repository never change. Targets run
# one after the other under nice on one core. Environment:
#   LECTORIO_FUZZ_BUILD_DIR  the build folder (build-fuzz)
#   LECTORIO_FUZZ_OUT        the folder of this run (build-fuzz/runs/<time>)
#   LECTORIO_FUZZ_NICE       the niceness of the fuzzers (19)
#   LECTORIO_FUZZ_RUNS       also stop a target after this many executions
#                            (unset: SECONDS alone); the long run is
#                            LECTORIO_FUZZ_RUNS=10000000 bench/fuzz/run.sh 1800
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: bench/fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift

all_targets=(course-index lesson-index scene resource interactivity glossary-images screen image-text-edit
             picture-jpeg picture-gif picture-bmp zip message dataset minihtml proxy-settings cursor-file)
targets=("${@:-${all_targets[@]}}")

build="${LECTORIO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
out="${LECTORIO_FUZZ_OUT:-$build/runs/$(date +%Y%m%d-%H%M%S)}"
niceness="${LECTORIO_FUZZ_NICE:-19}"
runs_limit=()
if [ -n "${LECTORIO_FUZZ_RUNS:-}" ]; then
  if ! [[ "$LECTORIO_FUZZ_RUNS" =~ ^[0-9]+$ ]]; then
    echo "LECTORIO_FUZZ_RUNS must be a number of executions" >&2
    exit 2
  fi
  runs_limit=(-runs="$LECTORIO_FUZZ_RUNS")
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLECTORIO_FUZZ=ON > "$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
fi
nice -n 10 cmake --build "$build" -j 2 > /dev/null || { echo "the fuzz build failed" >&2; exit 1; }

# The longest input each target is given: pictures, archives and messages
# need room; texts stay short.
max_len() {
  case "$1" in
    proxy-settings) echo 4096 ;;
    minihtml) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

# A hang is an input that runs longer than this. Generous, because the fuzzers
# run at the lowest priority on a shared machine and libFuzzer counts wall
# time: a paused or starved fuzzer is not a hung one. (The fuzz build accepts
# smaller pictures than the program, so that no input is slow for its size: a
# screen resource whose large BMP is re-encoded as JPEG took 1 s alone with the
# program's limit; fuzz/corpus/resource keeps it.)
hang_seconds=120

# A leak is a finding: every target is plain C++ that frees what it takes.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:abort_on_error=0:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

mkdir -p "$out"
status=0
for name in "${targets[@]}"; do
  exe="$build/fuzz/fuzz-$name"
  if [ ! -x "$exe" ]; then
    echo "$name target missing ($exe)" >&2
    status=1
    continue
  fi
  corpus="$out/corpus/$name"
  artifacts="$out/artifacts/$name"
  log="$out/$name.log"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi

  start=$(date +%s)
  set +e
  nice -n "$niceness" "$exe" -max_total_time="$seconds" "${runs_limit[@]}" -timeout="$hang_seconds" -rss_limit_mb=2560 -max_len="$(max_len "$name")" \
    -report_slow_units=60 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1
  code=$?
  set -e
  elapsed=$(( $(date +%s) - start ))

  execs="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)"
  if [ -z "$execs" ]; then  # stopped by a finding before the final stats
    execs="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')"
  fi
  cov="$(grep -oE ' cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || true)"
  findings="$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  if [ "$code" -ne 0 ] && [ "$findings" -eq 0 ]; then
    findings=1  # the fuzzer failed without leaving an input: see the log
  fi
  line="$name target execs ${execs:-0} cov ${cov:-0} findings $findings"
  echo "$line"
  echo "$line seconds $elapsed" >> "$out/summary.txt"
  if [ "$findings" -ne 0 ]; then status=1; fi
done

echo "run folder: $out (artifacts in $out/artifacts, logs beside them)"
exit "$status"
