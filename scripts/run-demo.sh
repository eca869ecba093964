#!/usr/bin/env bash
# Installs what is missing, builds, packs the demo course from examples/demo
# and shows it. Until the catalogue window exists it prints the course as the
# player reads it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lectorio-tool

COURSE_DIR="${LECTORIO_DEMO_DIR:-out/demo-course}"
rm -rf "$COURSE_DIR"
"$BUILD_DIR/src/app/tool/lectorio-tool" pack examples/demo/course.json "$COURSE_DIR" >/dev/null
echo "Demo course packed in $COURSE_DIR:"
ls -1 "$COURSE_DIR" "$COURSE_DIR/Adjuntos"
echo
"$BUILD_DIR/src/app/tool/lectorio-tool" inspect-course "$COURSE_DIR"
echo
echo "Lessons:"
for lesson in "$COURSE_DIR"/*.LEC; do
  "$BUILD_DIR/src/app/tool/lectorio-tool" inspect-lesson "$lesson" |
    python3 -c 'import json,sys; j=json.load(sys.stdin); print("  %s: %d scenes, %d resources, tasks: %s" % (j["Title"], len(j["Scenes"]), len(j["Resources"]), ", ".join(s["Interactivity"]["Class"] for s in j["Scenes"] if s["Interactivity"])))'
done
