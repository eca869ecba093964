# Sourced by the demo scripts: a virtual screen for the player when there is
# no display, and a screenshot of the player's first window on it. The
# caller's EXIT trap calls stop_virtual_screen.

XVFB_DISPLAY=
XVFB_PID=
PLAYER_PID=

# Starts Xvfb on a free-looking display number and waits until it answers.
# -noreset: like a desktop's server, it does not start itself anew each time
# its last client leaves (which would make the next program wait).
start_virtual_screen() {
  XVFB_DISPLAY=":$(( 90 + RANDOM % 100 ))"
  Xvfb "$XVFB_DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    DISPLAY="$XVFB_DISPLAY" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
}

# Ends the player (if one runs) and the virtual screen.
stop_virtual_screen() {
  [ -n "$PLAYER_PID" ] && kill "$PLAYER_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# screenshot_of_player SHOT PLAYER ARGS...: starts the player on the virtual
# screen, waits LECTORIO_DEMO_WAIT seconds (3), saves the screen to SHOT and
# ends the player. Fails when the player ended before.
screenshot_of_player() {
  local shot="$1"
  shift
  mkdir -p "$(dirname "$shot")"
  DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$@" &
  PLAYER_PID=$!
  sleep "${LECTORIO_DEMO_WAIT:-3}"
  if ! kill -0 "$PLAYER_PID" 2>/dev/null; then
    echo "the player ended before the screenshot" >&2
    return 1
  fi
  DISPLAY="$XVFB_DISPLAY" import -window root "$shot"
  kill "$PLAYER_PID" 2>/dev/null || true
  wait "$PLAYER_PID" 2>/dev/null || true
  PLAYER_PID=
}
