#!/usr/bin/env bash
# Builds the two Debian packages from a staged `cmake --install` and prints
# the path of each .deb it made, one a line:
#   lectorio                the player and lectorio-tool, their modules,
#                           Ruffle, desktop entry, icons, AppStream, MIME type
#   lectorio-course-server  the course server and its systemd unit
#
#   scripts/package.sh [--build-dir DIR] [--out DIR]
#
# The build folder (--build-dir, build-package when not given) is configured
# when it is not yet, as a release build without the tests, installed under
# /usr; one that is there already (such as scripts/test.sh's, configured with
# -DCMAKE_INSTALL_PREFIX=/usr) is used as it is. Only what the packages hold
# is built. The packages go to --out (out/packages). The screenshot
# the AppStream metadata shows is taken here of the staged player on the demo
# course, on a virtual screen. Needs what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR="$PWD"

BUILD_DIR=""
OUT_DIR="out/packages"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) BUILD_DIR="$2"; shift 2 ;;
    --out) OUT_DIR="$2"; shift 2 ;;
    *) echo "uso: scripts/package.sh [--build-dir CARPETA] [--out CARPETA]" >&2; exit 2 ;;
  esac
done

say() { echo "package: $*" >&2; }

BUILD_DIR="${BUILD_DIR:-build-package}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  say "configuring $BUILD_DIR"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLECTORIO_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >&2
fi
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
if [ "$(cache_value CMAKE_INSTALL_PREFIX)" != "/usr" ]; then
  echo "package: $BUILD_DIR installs under $(cache_value CMAKE_INSTALL_PREFIX), not /usr (configure it with -DCMAKE_INSTALL_PREFIX=/usr)" >&2
  exit 1
fi
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
mkdir -p "$OUT_DIR"
OUT_DIR="$(cd "$OUT_DIR" && pwd)"

# the manual pages need the three programs, and the player its modules
say "building in $BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$(nproc)" --target man-pages >&2

VERSION="$(cache_value CMAKE_PROJECT_VERSION)"
DEB_VERSION="$VERSION-1"
ARCH="$(dpkg --print-architecture)"
MAINTAINER="Lectorio <lectorio@lectorio.invalid>"
DATE="$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# stage COMPONENT PACKAGE: the component's files under $STAGE/PACKAGE, laid
# out as in a source package (debian/PACKAGE), where dpkg-shlibdeps expects
# them
STAGE="$WORK/source/debian"
stage() {
  local root="$STAGE/$2"
  mkdir -p "$root/DEBIAN"  # (how dpkg-shlibdeps tells a package's root)
  DESTDIR="$root" cmake --install "$BUILD_DIR" --component "$1" --strip >/dev/null
  # manual pages and the changelog compressed, as Debian wants them
  find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
  local doc="$root/usr/share/doc/$2"
  mkdir -p "$doc"
  cp packaging/debian/copyright "$doc/copyright"
  printf '%s (%s) unstable; urgency=medium\n\n  * Built from the Lectorio sources, version %s.\n\n -- %s  %s\n' \
    "$2" "$DEB_VERSION" "$VERSION" "$MAINTAINER" "$DATE" | gzip -9n >"$doc/changelog.Debian.gz"
}

say "staging"
stage player lectorio
stage server lectorio-course-server
PLAYER_ROOT="$STAGE/lectorio"
SERVER_ROOT="$STAGE/lectorio-course-server"
if [ -d "$PLAYER_ROOT/usr/share/lectorio/ruffle" ]; then
  {
    cat packaging/debian/copyright-ruffle
    sed -e 's/^$/./' -e 's/^/ /' "$BUILD_DIR/ruffle/LICENSE_MIT"
  } >>"$PLAYER_ROOT/usr/share/doc/lectorio/copyright"
fi

# The screenshot: the staged player on the demo course, packed by the staged
# tool, on a virtual screen; taken once the catalogue is painted (the screen
# is no longer black), within 60 seconds.
say "taking the screenshot of the catalogue"
"$PLAYER_ROOT/usr/bin/lectorio-tool" pack examples/demo/course.json "$WORK/demo" >/dev/null
shot="$PLAYER_ROOT/usr/share/lectorio/screenshots/catalogo.png"
mkdir -p "$(dirname "$shot")"
SHOT="$shot" PLAYER="$PLAYER_ROOT/usr/bin/lectorio" COURSE="$WORK/demo" XDG_CONFIG_HOME="$WORK/config" \
  PULSE_SERVER=unix:/nonexistent/pulse timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' sh -c '
  "$PLAYER" "$COURSE" >/dev/null 2>&1 &
  player=$!
  for i in $(seq 120); do
    sleep 0.5
    import -window root "$SHOT" 2>/dev/null &&
      [ "$(convert "$SHOT" -format "%[fx:mean>0.2]" info:)" = 1 ] && break
  done
  sleep 1  # the rest of the first paint
  import -window root "$SHOT"
  kill $player' >&2
if [ "$(convert "$shot" -format "%[fx:mean>0.2]" info: 2>/dev/null)" != 1 ]; then
  echo "package: the player did not show the demo course's catalogue" >&2
  exit 1
fi
# keep the picture small: the 8-bit palette the catalogue needs
convert "$shot" -strip -colors 256 "PNG8:$shot.small" && mv "$shot.small" "$shot"
chmod 644 "$shot"

# dpkg-shlibdeps reads the packages' names from a control file of a source
# package: a small one of our own
printf 'Source: lectorio\n\nPackage: lectorio\nArchitecture: any\n\nPackage: lectorio-course-server\nArchitecture: any\n' \
  >"$WORK/source/debian/control"
# shlibdeps PACKAGE: the dependencies of the package's programs and modules (the
# symbols a module takes from the program it is loaded into are not looked for)
shlibdeps() {
  (
    cd "$WORK/source"
    mapfile -t files < <(find "debian/$1" -type f \( -perm -u+x -o -name '*.so' \) \
      -exec sh -c 'file -b "$1" | grep -q ELF' _ {} \; -print)
    dpkg-shlibdeps --warnings=0 -O "${files[@]}"
  ) | sed -n 's/^shlibs:Depends=//p'
}
PLAYER_DEPENDS="$(shlibdeps lectorio)"
# opened at run time by name (base/ZipLibrary, server/CurlLibrary), not linked
while read -r soname; do
  [ -n "$soname" ] || continue
  pkg="$(dpkg-query -S "*/$soname" 2>/dev/null | head -1 | cut -d: -f1)"
  if [ -z "$pkg" ]; then
    echo "package: no installed package holds $soname" >&2
    exit 1
  fi
  PLAYER_DEPENDS="$PLAYER_DEPENDS, $pkg"
done <"$BUILD_DIR/runtime-libraries.txt"
# videos and sounds: Qt Multimedia plays through GStreamer, with these
# demuxers and decoders; Flash movies: the web engine's own process; the
# fonts the courses name
PLAYER_DEPENDS="$PLAYER_DEPENDS, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav"
if [ -d "$PLAYER_ROOT/usr/share/lectorio/ruffle" ] && ! grep -q "libqt6webenginecore6-bin" <<<"$PLAYER_DEPENDS"; then
  PLAYER_DEPENDS="$PLAYER_DEPENDS, libqt6webenginecore6-bin"
fi
PLAYER_DEPENDS="$PLAYER_DEPENDS, fonts-wine, fonts-liberation, fonts-dejavu-core"
SERVER_DEPENDS="$(shlibdeps lectorio-course-server)"

# control ROOT PACKAGE SECTION DEPENDS RECOMMENDS SUMMARY < DESCRIPTION
control() {
  local root="$1"
  mkdir -p "$root/DEBIAN"
  {
    echo "Package: $2"
    echo "Version: $DEB_VERSION"
    echo "Architecture: $ARCH"
    echo "Maintainer: $MAINTAINER"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    echo "Depends: $4"
    [ -n "$5" ] && echo "Recommends: $5"
    echo "Section: $3"
    echo "Priority: optional"
    echo "Description: $6"
    sed -e 's/^$/./' -e 's/^/ /'
  } >"$root/DEBIAN/control"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -print | sed 's|^\./||' | LC_ALL=C sort |
    xargs -d '\n' md5sum >DEBIAN/md5sums)
}

control "$PLAYER_ROOT" lectorio education "$PLAYER_DEPENDS" \
  "gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, adwaita-icon-theme, shared-mime-info" \
  "player of interactive courses" <<'EOF'
Lectorio plays courses kept in a folder or on a disc: it shows the course's
catalogue, opens its lessons with their scenes, videos, sounds and Flash
movies (played by Ruffle in a web view), and asks the course's tasks and
questionnaires. Courses linked to a course server send the learner's progress
there.

A course opens by its index (Index.DCD) from the file manager, by its folder
on the command line, or by choosing its folder when the player starts; the
courses opened last are offered first.

The package also holds lectorio-tool, the course makers' tool: it inspects
courses and lessons as JSON, packs a course from its description, draws
scenes and calls a course server.
EOF

control "$SERVER_ROOT" lectorio-course-server net "$SERVER_DEPENDS" "" "course server for Lectorio players" <<'EOF'
lectorio-course-server answers every command the Lectorio player sends to
its server: the learners' login, the questionnaires and their results, and
the record of the lessons viewed. It keeps its data in SQLite.

The package runs it as a systemd service under a user of its own, with its
database in /var/lib/lectorio-course-server and its options in
/etc/default/lectorio-course-server.
EOF
echo "/etc/default/lectorio-course-server" >"$SERVER_ROOT/DEBIAN/conffiles"
for script in postinst prerm postrm; do
  install -m 755 "packaging/debian/lectorio-course-server.$script" "$SERVER_ROOT/DEBIAN/$script"
done

made=()
for pkg in lectorio lectorio-course-server; do
  root="$STAGE/$pkg"
  find "$root" -type d -exec chmod 755 {} +
  deb="$OUT_DIR/${pkg}_${DEB_VERSION}_${ARCH}.deb"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
  made+=("$deb")
done
printf '%s\n' "${made[@]}"
