#!/usr/bin/env bash
# The screen reader's walk through lesson 1 of the demo course (read_lesson.py)
# in a session bus of its own: run.sh TOOL PLAYER SOURCE_DIR
set -euo pipefail
tool="$1" player="$2" source="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" pack "$source/examples/demo/course.json" "$work/curso" >/dev/null
# Debian's python has the AT-SPI bindings
exec timeout 180 dbus-run-session -- /usr/bin/python3 "$source/tests/tool/a11y/read_lesson.py" "$player" "$work/curso"
