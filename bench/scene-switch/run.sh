#!/usr/bin/env bash
# Scene changes against painting an already built scene, in the same run.
# Last line: "ratio R" (time per change over time per paint). NO_VIDEO=1
# places a picture where the video would be, to see what the video costs.
# MOVIE=1 places a Flash movie there instead, played on a virtual screen,
# and adds the time a movie takes to show and the memory it costs. SCALE=2:
# the window on a screen of pixel ratio 2 (the stage scaled by 2).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target bench_scene_switch >/dev/null
WORK="$BUILD_DIR/bench-data"
mkdir -p "$WORK"
VIDEO="$WORK/scene-switch.mp4"
[ -n "${SCALE:-}" ] && export QT_SCALE_FACTOR="$SCALE"
[ -f "$VIDEO" ] || ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v libx264 -pix_fmt yuv420p "$VIDEO"
if [ -n "${MOVIE:-}" ] && [ -z "${DISPLAY:-}" ]; then
  . scripts/virtual-screen.sh
  trap stop_virtual_screen EXIT
  start_virtual_screen
  DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$BUILD_DIR/bench/bench_scene_switch" "$VIDEO" 2>/dev/null
  exit
fi
"$BUILD_DIR/bench/bench_scene_switch" "$VIDEO" 2>/dev/null
