#!/usr/bin/env bash
# Start-up: the player from its start to the catalogue painted on the screen
# (--quit-when-shown, on the packed demo course), against a bare Qt program
# that shows one window and ends once it is painted. Both are timed as whole
# processes, RUNS times each (10), taking turns, on the display there is or a
# virtual one. Prints each one's median and spread, then "ratio R" (median
# over median).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
RUNS="${RUNS:-10}"
cmake --build "$BUILD_DIR" --target lectorio lectorio-tool bench_bare_window >/dev/null
COURSE="$BUILD_DIR/bench-data/startup-course"
rm -rf "$COURSE"
"$BUILD_DIR/src/app/tool/lectorio-tool" pack examples/demo/course.json "$COURSE" >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  . scripts/virtual-screen.sh
  trap stop_virtual_screen EXIT
  start_virtual_screen
  export DISPLAY="$XVFB_DISPLAY"
fi
export QT_QPA_PLATFORM=xcb

# milliseconds one run of the command takes, start to end
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

player=()
bare=()
# one of each first, not counted: the files come into the cache
time_ms "$BUILD_DIR/src/app/player/lectorio" --course "$COURSE" --quit-when-shown >/dev/null
time_ms "$BUILD_DIR/bench/bench_bare_window" >/dev/null
for _ in $(seq "$RUNS"); do
  player+=("$(time_ms "$BUILD_DIR/src/app/player/lectorio" --course "$COURSE" --quit-when-shown)")
  bare+=("$(time_ms "$BUILD_DIR/bench/bench_bare_window")")
done

# median, lowest and highest of a list of numbers
stats() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)], v[1], v[NR]}'; }
read -r pm plo phi <<<"$(stats "${player[@]}")"
read -r bm blo bhi <<<"$(stats "${bare[@]}")"
echo "catalogue shown: $pm ms (median of $RUNS, from $plo to $phi)"
echo "bare window:     $bm ms (median of $RUNS, from $blo to $bhi)"
echo "ratio $(echo "scale=3; $pm / $bm" | bc)"
