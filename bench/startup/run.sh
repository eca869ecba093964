#!/usr/bin/env bash
# Start-up: the player from its start to the catalogue painted on the screen
# (--quit-when-shown, on the packed demo course), against a bare Qt program
# that shows one window. Each says with a line on its output the moment its
# window has painted for the first time; that moment, counted from the start
# of the process, is the figure. Both run RUNS times each (10), taking turns,
# on the display there is or a virtual one; each run ends before the next
# starts. Prints each one's median and spread of the first paint, the same of
# the whole process (until it has ended) for information, then "ratio R"
# (median over median of the first paint).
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

# One run of the command: "PAINT WHOLE", the milliseconds from its start to
# its first line (its first paint) and to its end.
time_run() {
  local start painted end
  start=$(date +%s%N)
  painted=$("$@" 2>/dev/null | { read -r _ && date +%s%N; cat >/dev/null; })
  end=$(date +%s%N)
  if [ -z "$painted" ]; then
    echo "$* said nothing of a first paint" >&2
    exit 1
  fi
  echo "$(( (painted - start) / 1000000 )) $(( (end - start) / 1000000 ))"
}

player_paint=() player_whole=() bare_paint=() bare_whole=()
# one of each first, not counted: the files come into the cache
time_run "$BUILD_DIR/src/app/player/lectorio" --course "$COURSE" --quit-when-shown >/dev/null
time_run "$BUILD_DIR/bench/bench_bare_window" >/dev/null
for _ in $(seq "$RUNS"); do
  read -r paint whole <<<"$(time_run "$BUILD_DIR/src/app/player/lectorio" --course "$COURSE" --quit-when-shown)"
  player_paint+=("$paint") player_whole+=("$whole")
  read -r paint whole <<<"$(time_run "$BUILD_DIR/bench/bench_bare_window")"
  bare_paint+=("$paint") bare_whole+=("$whole")
done

# median, lowest and highest of a list of numbers
stats() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)], v[1], v[NR]}'; }
read -r pm plo phi <<<"$(stats "${player_paint[@]}")"
read -r bm blo bhi <<<"$(stats "${bare_paint[@]}")"
read -r pwm pwlo pwhi <<<"$(stats "${player_whole[@]}")"
read -r bwm bwlo bwhi <<<"$(stats "${bare_whole[@]}")"
echo "catalogue shown: first paint $pm ms (median of $RUNS, from $plo to $phi); process $pwm ms ($pwlo to $pwhi)"
echo "bare window:     first paint $bm ms (median of $RUNS, from $blo to $bhi); process $bwm ms ($bwlo to $bwhi)"
echo "ratio $(echo "scale=3; $pm / $bm" | bc)"
