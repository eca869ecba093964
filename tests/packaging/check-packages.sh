#!/usr/bin/env bash
# The Debian packages as a machine gets them: scripts/package.sh makes them,
# each is unpacked into a scratch root (dpkg -x) and used from there, the
# way the installed programs run:
#   - the player shows the demo course's catalogue (--quit-when-shown) and
#     walks the whole course on a virtual screen, loading its modules and
#     Ruffle from the scratch root and never from the build;
#   - the course server answers a login (and refuses a wrong password);
#   - the desktop entry, AppStream metadata, MIME type, systemd unit and
#     manual pages pass their own validators, and the MIME type names a
#     course index by its name in any letter case.
#
#   check-packages.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
# BUILD_DIR is handed to scripts/package.sh (see there). Prints one line per
# failed check and "packaging: N passed, N failed" last; exits 1 on a failure.
set -uo pipefail
SOURCE_DIR="$1"
BUILD_DIR="$2"
SCRATCH="$3"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }
check() {  # check DESCRIPTION COMMAND...: what the command says is shown when it fails
  local what="$1" said
  shift
  if said="$("$@" 2>&1)"; then
    ok "$what"
  else
    fail "$what"
    [ -z "$said" ] || sed 's/^/    /' <<<"$said"
  fi
}
finish() {
  echo "packaging: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
SCRATCH="$(cd "$SCRATCH" && pwd)"
SERVER_PID=
XVFB_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

# --- the packages -----------------------------------------------------------
if ! "$SOURCE_DIR/scripts/package.sh" --build-dir "$BUILD_DIR" --out "$SCRATCH/debs" >"$SCRATCH/made.txt" 2>"$SCRATCH/package.log"; then
  tail -40 "$SCRATCH/package.log"
  fail "scripts/package.sh ends with 0"
  finish
fi
mapfile -t debs <"$SCRATCH/made.txt"
player_deb=""
server_deb=""
for deb in "${debs[@]}"; do
  case "$(basename "$deb")" in
    lectorio_*.deb) player_deb="$deb" ;;
    lectorio-course-server_*.deb) server_deb="$deb" ;;
  esac
done
check "package.sh printed the path of each package, and they are there" \
  test "${#debs[@]}" -eq 2 -a -f "$player_deb" -a -f "$server_deb"
[ -f "$player_deb" ] && [ -f "$server_deb" ] || finish

field() { dpkg-deb -f "$1" "$2"; }
# what the player needs and does not link: the media plugins, the web
# engine's process, the libraries opened by name, the fonts
for needed in gstreamer1.0-plugins-good gstreamer1.0-libav libqt6webenginecore6-bin libzip4 libcurl4 fonts-wine \
  libqt6multimedia6 libqt6widgets6; do
  check "lectorio depends on $needed" grep -qE "(^|, )$needed( |,|$)" <<<"$(field "$player_deb" Depends)"
done
for needed in libsqlite3-0 libsodium23; do
  check "lectorio-course-server depends on $needed" grep -qE "(^|, )$needed( |,|$)" <<<"$(field "$server_deb" Depends)"
done
check "the server's settings file is a conffile" \
  grep -qx /etc/default/lectorio-course-server <(dpkg-deb -I "$server_deb" conffiles)

ROOT="$SCRATCH/root"
mkdir -p "$ROOT"
dpkg -x "$player_deb" "$ROOT"
dpkg -x "$server_deb" "$ROOT"

BIN="$ROOT/usr/bin"
MODULES="$(find "$ROOT/usr/lib" -type d -name lectorio | head -1)"
for file in "$BIN/lectorio" "$BIN/lectorio-tool" "$BIN/lectorio-course-server" \
  "$MODULES/lectorio-media.so" "$MODULES/lectorio-walk.so" "$MODULES/lectorio-webplayer.so" \
  "$ROOT/usr/share/lectorio/ruffle/ruffle.js" "$ROOT/usr/share/lectorio/screenshots/catalogo.png" \
  "$ROOT/usr/share/icons/hicolor/scalable/apps/lectorio.svg" "$ROOT/usr/share/icons/hicolor/48x48/apps/lectorio.png" \
  "$ROOT/usr/share/man/man1/lectorio.1.gz" "$ROOT/usr/share/man/man1/lectorio-tool.1.gz" \
  "$ROOT/usr/share/man/man1/lectorio-course-server.1.gz" \
  "$ROOT/usr/lib/systemd/system/lectorio-course-server.service" "$ROOT/etc/default/lectorio-course-server"; do
  check "installed: ${file#"$ROOT"}" test -s "$file"
done
for size in 16 32 48 64 128 256; do
  check "the ${size}x${size} icon is that size" \
    grep -q "PNG image data, $size x $size" <(file "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/lectorio.png")
done
check "the screenshot is the catalogue's screen" \
  grep -q "PNG image data, 1024 x 768" <(file "$ROOT/usr/share/lectorio/screenshots/catalogo.png")

# --- the player from the scratch root -----------------------------------------
COURSE="$SCRATCH/curso"
check "the installed lectorio-tool packs the demo course" \
  "$BIN/lectorio-tool" pack "$SOURCE_DIR/examples/demo/course.json" "$COURSE"
on_screen() {
  env -u QT_QPA_PLATFORM PULSE_SERVER=unix:/nonexistent/pulse XDG_CONFIG_HOME="$SCRATCH/config" \
    timeout 300 xvfb-run -a -s '-screen 0 1024x768x24' "$@"
}
out="$(cd "$SCRATCH" && on_screen "$BIN/lectorio" "$COURSE/Index.DCD" --quit-when-shown 2>"$SCRATCH/player.err")"
status=$?
check "the installed player shows the catalogue and ends with 0 (status $status)" test "$status" -eq 0
check "and says so: $out" test "$out" = "catálogo dibujado"

# the whole course, with its videos, sounds and movies: every module the
# player loads comes from the scratch root
rm -rf "$SCRATCH/ld"
mkdir -p "$SCRATCH/ld"
walk="$(LD_DEBUG=files LD_DEBUG_OUTPUT="$SCRATCH/ld/trace" on_screen "$BIN/lectorio" "$COURSE" \
  --walk "$SCRATCH/walk" --walk-step 40 2>"$SCRATCH/walk.err")"
status=$?
check "the installed player walks the whole course (status $status)" \
  test "$status" -eq 0 -a -n "$(grep "Recorrido completo" <<<"$walk")"
loaded="$(cat "$SCRATCH"/ld/trace.* 2>/dev/null | sed -n 's/.*file=\([^ ]*lectorio-[a-z]*\.so\).*/\1/p' | sort -u)"
for module in lectorio-media lectorio-walk lectorio-webplayer; do
  check "$module was loaded from the package's folder" \
    test "$(grep "/$module.so" <<<"$loaded")" = "$MODULES/$module.so"
done
check "the movies played with the package's Ruffle" \
  test -z "$(grep -i "ruffle is not in" "$SCRATCH/walk.err")"
rm -rf "$SCRATCH/ld"

# --- the server from the scratch root -----------------------------------------
printf '%s\n' '{"learners": [{"user": "maria", "password": "Secreto1", "names": "María", "surnames": "López"}]}' \
  >"$SCRATCH/seed.json"
"$BIN/lectorio-course-server" --port 0 --seed "$SCRATCH/seed.json" --db "$SCRATCH/cursos.db" \
  >"$SCRATCH/server.out" 2>"$SCRATCH/server.err" &
SERVER_PID=$!
url=""
for _ in $(seq 100); do
  url="$(sed -n 's/^lectorio-course-server: escuchando en //p' "$SCRATCH/server.out")"
  [ -n "$url" ] && break
  sleep 0.1
done
check "the installed server says where it listens: $url" grep -qE '^http://127\.0\.0\.1:[0-9]+/$' <<<"$url"
login="$("$BIN/lectorio-tool" call "$url" VELDARO_CD_LOGIN USER=S:maria PASS=S:Secreto1)"
check "it lets the learner in" grep -q '"ALUMNO_NOMBRES": "SMaría"' <<<"$login"
check "with Code 1" grep -q '"Code": 1' <<<"$login"
refused="$("$BIN/lectorio-tool" call "$url" VELDARO_CD_LOGIN USER=S:maria PASS=S:otra)"
check "and refuses a wrong password" grep -q '"Code": 0' <<<"$refused"
kill "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null
SERVER_PID=
check "its database is kept" test -s "$SCRATCH/cursos.db"

# --- desktop files, each by its own validator ---------------------------------
check "desktop-file-validate" desktop-file-validate "$ROOT/usr/share/applications/lectorio.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.lectorio.Lectorio.metainfo.xml"
MIME="$SCRATCH/share/mime"
mkdir -p "$MIME/packages" "$SCRATCH/share/applications"
cp "$ROOT"/usr/share/mime/packages/*.xml "$MIME/packages/"
check "update-mime-database" update-mime-database "$MIME"
cp "$ROOT/usr/share/applications/lectorio.desktop" "$SCRATCH/share/applications/"
for name in Index.DCD INDEX.DCD index.dcd; do
  mkdir -p "$SCRATCH/mime-$name"
  cp "$COURSE/Index.DCD" "$SCRATCH/mime-$name/$name"
  type="$(XDG_DATA_HOME="$SCRATCH/share" XDG_DATA_DIRS="$SCRATCH/share:/usr/share" \
    xdg-mime query filetype "$SCRATCH/mime-$name/$name" 2>&1)"
  check "$name is a course index ($type)" test "$type" = "application/x-lectorio-course-index"
done
update-desktop-database "$SCRATCH/share/applications"
handler="$(XDG_DATA_HOME="$SCRATCH/share" XDG_DATA_DIRS="$SCRATCH/share" XDG_CONFIG_HOME="$SCRATCH/config" \
  XDG_CONFIG_DIRS="$SCRATCH/config" xdg-mime query default application/x-lectorio-course-index 2>&1)"
check "the player opens course indexes ($handler)" test "$handler" = "lectorio.desktop"

unit="$ROOT/usr/lib/systemd/system/lectorio-course-server.service"
check "the unit runs the server as a dynamic user with its state folder and settings file" \
  test "$(grep -cE '^(DynamicUser=yes|StateDirectory=lectorio-course-server|EnvironmentFile=-/etc/default/lectorio-course-server)$' "$unit")" -eq 3
# verified as installed, but for the program's path (the scratch root's) and
# its manual page (found in the scratch root)
mkdir -p "$SCRATCH/verify"
sed "s|^ExecStart=/usr/bin/|ExecStart=$BIN/|" "$unit" >"$SCRATCH/verify/lectorio-course-server.service"
verify="$(MANPATH="$ROOT/usr/share/man" SYSTEMD_LOG_LEVEL=warning systemd-analyze verify \
  "$SCRATCH/verify/lectorio-course-server.service" 2>&1)"
status=$?
check "systemd-analyze verify (status $status): $verify" test "$status" -eq 0 -a -z "$verify"

for page in lectorio lectorio-tool lectorio-course-server; do
  file="$ROOT/usr/share/man/man1/$page.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)"
  check "man page $page renders without warnings: $warnings" test -z "$warnings"
  check "man page $page holds the program's --help" \
    grep -qF -- "$("$BIN/$page" --help | head -1 | cut -c1-30)" <(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$file" 2>/dev/null)
done

finish
