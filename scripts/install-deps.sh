#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need,
# and fetches the Ruffle package (scripts/ruffle.txt) into the cache folder.
# Quick when everything is present: it only asks apt when something is
# missing, and npm when the tarball is not there with its checksum.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git python3
  # libraries of src/base and the programs
  libzip-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev
  libcurl4-openssl-dev libsqlite3-dev libsodium-dev
  nlohmann-json3-dev libcpp-httplib-dev
  # windows and painting
  qt6-base-dev libgl-dev
  # the screen's size asked of the X server before the application starts
  libxcb1-dev libxcb-randr0-dev
  # Flash movies: Ruffle in a web view (npm fetches Ruffle, below)
  qt6-webengine-dev
  # video and sound: Qt Multimedia on GStreamer with its demuxers and decoders
  # (the sound library's headers: its complaints about a missing sound card are silenced)
  qt6-multimedia-dev libasound2-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # the containers older courses use: ASF (.wmv, .wma) and MPEG program streams (.mpg)
  gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
  # tests of the media players: short video and sound files made at test time
  ffmpeg
  # tests: GoogleTest/GoogleMock, Info-ZIP for cross-checking archives
  googletest libgtest-dev libgmock-dev zip unzip
  # tests of the server link: a real HTTP proxy
  tinyproxy
  # the course server's shared database: libpq to build, and the server
  # whose initdb and pg_ctl the tests use for a cluster of their own
  libpq-dev postgresql
  # fonts the courses name (Tahoma from Wine, Arial as Liberation Sans, SansSerif as DejaVu)
  fonts-wine fonts-liberation fonts-dejavu-core
  # file-type icons of the catalogue
  adwaita-icon-theme shared-mime-info
  # benchmarks: whole-process peak memory, arithmetic
  time bc
  # the demo without a display
  xvfb x11-apps x11-utils imagemagick
  # packaging (scripts/package.sh) and its checks: the packages' library
  # dependencies, lintian, the validators of the desktop entry, AppStream
  # metadata, MIME type and systemd unit, xdg-mime's look-ups, manual pages
  dpkg-dev file xz-utils lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
  systemd man-db
  # the player's own windows driven by keys from outside (the course chooser)
  xdotool
  # accessibility: the AT-SPI bus (at-spi2-core) in a private session bus,
  # and the screen reader's view of the tree that the tests read
  at-spi2-core dbus-daemon python3-pyatspi
  # the course server's tutors' pages in a real browser: headless Chromium
  # driven by Selenium
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # refresh the package lists when they are missing or older than a day
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -1)" ]; then
    $SUDO apt-get update -q
  fi
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Ruffle: the registry's tarball of the pinned version, checked against the
# checksum written in scripts/ruffle.txt; CMake unpacks it into the build.
ruffle_field() { sed -n "s/^$1=//p" "$(dirname "$0")/ruffle.txt"; }
RUFFLE_PACKAGE="$(ruffle_field package)"
RUFFLE_VERSION="$(ruffle_field version)"
RUFFLE_SHA256="$(ruffle_field sha256)"
CACHE_DIR="${LECTORIO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lectorio}"
TARBALL="$CACHE_DIR/ruffle-$RUFFLE_VERSION.tgz"
if [ -f "$TARBALL" ] && echo "$RUFFLE_SHA256  $TARBALL" | sha256sum -c --status; then
  echo "install-deps: Ruffle $RUFFLE_VERSION present"
  exit 0
fi
echo "install-deps: fetching $RUFFLE_PACKAGE@$RUFFLE_VERSION"
mkdir -p "$CACHE_DIR"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$RUFFLE_PACKAGE@$RUFFLE_VERSION" >/dev/null)
fetched="$(find "$work" -maxdepth 1 -name '*.tgz' | head -1)"
if [ -z "$fetched" ] || ! echo "$RUFFLE_SHA256  $fetched" | sha256sum -c --status; then
  echo "install-deps: the Ruffle tarball is missing or its checksum is not $RUFFLE_SHA256" >&2
  exit 1
fi
mv "$fetched" "$TARBALL"
echo "install-deps: Ruffle $RUFFLE_VERSION in $TARBALL"
