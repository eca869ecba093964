# Starts lectorio-course-server in the background on a free port and waits
# until it listens; sourced by the scripts that need one.
#   start_course_server SERVER_BINARY OUT_DIR [SERVER OPTIONS...]
# sets COURSE_SERVER_PID and COURSE_SERVER_URL; the server's output goes to
# OUT_DIR/server.out and OUT_DIR/server.err. Fails (status 1, the server's
# errors on stderr) when it does not start.
start_course_server() {
  local binary="$1" out="$2"
  shift 2
  "$binary" --port "${LECTORIO_DEMO_PORT:-0}" "$@" >"$out/server.out" 2>"$out/server.err" &
  COURSE_SERVER_PID=$!
  COURSE_SERVER_URL=
  for _ in $(seq 100); do
    COURSE_SERVER_URL=$(sed -n 's/^lectorio-course-server: escuchando en \(http:.*\)$/\1/p' "$out/server.out")
    [ -n "$COURSE_SERVER_URL" ] && return 0
    kill -0 "$COURSE_SERVER_PID" 2>/dev/null || { cat "$out/server.err" >&2; return 1; }
    sleep 0.1
  done
  kill "$COURSE_SERVER_PID" 2>/dev/null
  echo "the course server did not start" >&2
  return 1
}
