#!/usr/bin/env bash
# A movie's time to come on the X screen after its scene shows (the first
# movie of the run and the later ones), against a video's first frame in the
# same run; then the same lesson with pictures in place of the movies, for
# what the movies cost in memory. Runs on the display there is, or on a
# virtual one. Last line: "ratio R" (later movies over videos).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target bench_movie lectorio-webplayer lectorio-media >/dev/null
WORK="$BUILD_DIR/bench-data"
mkdir -p "$WORK"
VIDEO="$WORK/movie-bench.mp4"
[ -f "$VIDEO" ] || ffmpeg -v error -y -f lavfi -i "testsrc=size=200x150:rate=10:duration=4" -c:v libx264 -pix_fmt yuv420p "$VIDEO"
if [ -z "${DISPLAY:-}" ]; then
  . scripts/virtual-screen.sh
  trap stop_virtual_screen EXIT
  start_virtual_screen
  export DISPLAY="$XVFB_DISPLAY"
fi
export QT_QPA_PLATFORM=xcb
without="$(NO_MOVIE=1 "$BUILD_DIR/bench/bench_movie" "$VIDEO" 2>/dev/null | grep '^memory:' || true)"
echo "without movies: ${without#memory: }"
with="$("$BUILD_DIR/bench/bench_movie" "$VIDEO" 2>/dev/null)"
# what the movies cost: the median while one shows over the same lesson's
# while a picture shows in its place
showing() { sed -n 's/.*, \([0-9]*\) MB while a [a-z]* shows.*/\1/p'; }
a="$(echo "$with" | grep '^memory:' | showing)" b="$(echo "$without" | showing)"
echo "$with" | grep -v '^ratio'
[ -n "$a" ] && [ -n "$b" ] && echo "the lesson's movies cost $((a - b)) MB while one shows ($a MB against $b MB)"
echo "$with" | grep '^ratio'
