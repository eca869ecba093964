#!/usr/bin/env bash
# The screen reader's walks over the AT-SPI bus, each in a session bus of its
# own: lesson 1 of the demo course (read_lesson.py), or, given the course
# server, the sign-in and a chapter questionnaire of the tracked demo course
# (sign_in.py).
#   run.sh TOOL PLAYER SOURCE_DIR [COURSE_SERVER]
set -euo pipefail
tool="$1" player="$2" source="$3" server="${4:-}"
work="$(mktemp -d)"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
here="$source/tests/tool/a11y"
# Debian's python has the AT-SPI bindings
if [ -z "$server" ]; then
  "$tool" pack "$source/examples/demo/course.json" "$work/curso" >/dev/null
  timeout 180 dbus-run-session -- /usr/bin/python3 "$here/read_lesson.py" "$player" "$work/curso"
  exit
fi
# the server on a free port, seeded with the demo's learner and questionnaires;
# the first chapter's has three questions more, one point each, so that its
# panels are taller than the scene and scroll
/usr/bin/python3 - "$source/examples/demo/server/seed.json" "$work/seed.json" <<'PY'
import json, os, sys
seed = json.load(open(sys.argv[1], encoding="utf-8"))
for questionnaire in seed["questionnaires"]:  # pictures beside the demo's seed
    for question in questionnaire["questions"]:
        if "picture" in question:
            question["picture"] = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), question["picture"])
first = seed["questionnaires"][0]
for n in (4, 5, 6):
    first["questions"].append({"key": "P%d" % n, "kind": "choice", "text": "Pregunta de relleno %d" % n,
                               "explanation": "Relleno %d." % n, "pointsIfCorrect": 1, "pointsIfWrong": 0,
                               "answers": [{"text": "Sí %d" % n, "correct": True}, {"text": "No %d" % n}]})
first["quota"] = len(first["questions"])
json.dump(seed, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
. "$source/scripts/course-server.sh"
LECTORIO_DEMO_PORT=0 start_course_server "$server" "$work" --seed "$work/seed.json" --db "$work/course.db"
server_pid=$COURSE_SERVER_PID
url=$COURSE_SERVER_URL
/usr/bin/python3 "$source/scripts/tracked-course.py" "$url" "$work/course.json"
"$tool" pack "$work/course.json" "$work/curso" >/dev/null
timeout 180 dbus-run-session -- /usr/bin/python3 "$here/sign_in.py" "$player" "$work/curso" "$work/course.db"
