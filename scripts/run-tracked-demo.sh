#!/usr/bin/env bash
# The demo course with a course server: installs what is missing, builds,
# starts lectorio-course-server with the demo's seed (learner "ana",
# password "demo-2026"), packs the demo course as a tracked course pointing
# at it and starts the player, which opens on the login window. Without a
# display it runs under a virtual one: a screenshot of the login window
# (out/tracked-login.png), then the course walk signs in as ana and plays
# every lesson and both chapter questionnaires (pictures in out/tracked-walk,
# the catalogue with the learner's lesson states first in catalogo-inicio.png),
# and the progress the server stored is printed. The server ends with the
# script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lectorio-tool lectorio lectorio-course-server

OUT="$PWD/out/tracked"
rm -rf "$OUT"
mkdir -p "$OUT"
. scripts/virtual-screen.sh
SERVER_PID=
cleanup() {
  stop_virtual_screen
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
}
trap cleanup EXIT

# The server on a free port of this machine; it prints where it listens.
. scripts/course-server.sh
start_course_server "$BUILD_DIR/src/app/course-server/lectorio-course-server" "$OUT" \
  --seed examples/demo/server/seed.json --db "$OUT/course.db" || exit 1
SERVER_PID=$COURSE_SERVER_PID
BASE_URL=$COURSE_SERVER_URL
echo "Course server: $BASE_URL (learner ana, password demo-2026)"

COURSE_DIR="$OUT/course"
python3 scripts/tracked-course.py "$BASE_URL" "$OUT/course.json"
"$BUILD_DIR/src/app/tool/lectorio-tool" pack "$OUT/course.json" "$COURSE_DIR" >/dev/null
echo "Tracked course packed in $COURSE_DIR"

PLAYER="$BUILD_DIR/src/app/player/lectorio"
if [ -n "${DISPLAY:-}" ] && [ -z "${LECTORIO_DEMO_SCREENSHOT:-}" ]; then
  "$PLAYER" --course "$COURSE_DIR"
  exit 0
fi

# No display: a virtual screen, the login window on it, its screenshot.
start_virtual_screen
SHOT="$PWD/out/tracked-login.png"
screenshot_of_player "$SHOT" "$PLAYER" --course "$COURSE_DIR"
echo "Screenshot of the login window: $SHOT"

# The walk signs in as ana and plays everything, the questionnaires too.
WALK_DIR="$PWD/out/tracked-walk"
rm -rf "$WALK_DIR"
DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb LECTORIO_WALK_USER=ana LECTORIO_WALK_PASSWORD=demo-2026 \
  timeout 600 "$PLAYER" --course "$COURSE_DIR" --walk "$WALK_DIR" --walk-step 300 \
  2> >(grep -v -e '^ALSA lib' -e '^AL lib' -e 'Failed to connect' -e 'pa_context_connect' >&2)
echo "Pictures of every scene: $WALK_DIR (the catalogue after the login: $WALK_DIR/catalogo-inicio.png)"
echo
echo "What the server stored:"
python3 - "$OUT/course.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for lesson, module, completed, first, last in db.execute(
        "SELECT lesson, module, completed, first_scene, last_scene FROM viewings ORDER BY rowid"):
    print("  viewing of %s (%s): scenes %s to %s, %s" % (lesson, module, first, last,
                                                     "completed" if completed else "not completed"))
for questionnaire, correct, points in db.execute(
        "SELECT a.questionnaire_id, r.correct, r.points FROM results r JOIN attempts a ON a.id = r.attempt_id"):
    print("  questionnaire %s: %s right, %s points" % (questionnaire, correct, points))
PY
