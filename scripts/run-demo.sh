#!/usr/bin/env bash
# Installs what is missing, builds, packs the demo course from examples/demo
# and starts the player on it. Without a display it runs the player under a
# virtual one, saves a screenshot of the catalogue, then plays the whole
# course from start to end with the player's course walk (a picture of every
# scene in out/demo-walk) and ends. With a display, LECTORIO_DEMO_WALK=1
# plays the walk on screen instead of leaving the player to you.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lectorio-tool lectorio

COURSE_DIR="${LECTORIO_DEMO_DIR:-out/demo-course}"
rm -rf "$COURSE_DIR"
"$BUILD_DIR/src/app/tool/lectorio-tool" pack examples/demo/course.json "$COURSE_DIR" >/dev/null
echo "Demo course packed in $COURSE_DIR:"
ls -1 "$COURSE_DIR" "$COURSE_DIR/Adjuntos"
echo
echo "Lessons:"
for lesson in "$COURSE_DIR"/*.LEC; do
  "$BUILD_DIR/src/app/tool/lectorio-tool" inspect-lesson "$lesson" |
    python3 -c 'import json,sys; j=json.load(sys.stdin); print("  %s: %d scenes, %d resources, tasks: %s" % (j["Title"], len(j["Scenes"]), len(j["Resources"]), ", ".join(s["Interactivity"]["Class"] for s in j["Scenes"] if s["Interactivity"])))'
done
echo

PLAYER="$BUILD_DIR/src/app/player/lectorio"
WALK_DIR="${LECTORIO_DEMO_WALK_DIR:-$PWD/out/demo-walk}"
if [ -n "${DISPLAY:-}" ] && [ -z "${LECTORIO_DEMO_SCREENSHOT:-}" ]; then
  if [ -n "${LECTORIO_DEMO_WALK:-}" ]; then
    rm -rf "$WALK_DIR"
    exec "$PLAYER" --course "$COURSE_DIR" --walk "$WALK_DIR"
  fi
  exec "$PLAYER" --course "$COURSE_DIR"
fi

# No display: a virtual screen, the player on it, a screenshot of the catalogue.
. scripts/virtual-screen.sh
trap stop_virtual_screen EXIT
start_virtual_screen
SHOT="${LECTORIO_DEMO_SCREENSHOT:-$PWD/out/demo-catalogue.png}"
screenshot_of_player "$SHOT" "$PLAYER" --course "$COURSE_DIR"
echo "Screenshot of the catalogue: $SHOT"

# The whole course, lesson by lesson and scene by scene, on the same screen.
echo
rm -rf "$WALK_DIR"
DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb timeout 600 "$PLAYER" --course "$COURSE_DIR" --walk "$WALK_DIR" \
  2> >(grep -v -e '^ALSA lib' -e '^AL lib' -e 'Failed to connect' -e 'pa_context_connect' >&2)
echo "Pictures of every scene: $WALK_DIR"
