#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test with CTest,
# then prints one closing summary line.
#
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   the sanitizer build (AddressSanitizer and
#                                UndefinedBehaviorSanitizer, leaks in the
#                                Qt-free programs), in build-sanitize/; the
#                                Flash tests are left out (the web engine's
#                                own code is not instrumented). Any report a
#                                test or a program it started left fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

JOBS="$(nproc)"
config=(-DLECTORIO_BUILD_TESTS=ON)
ctest_extra=()
if [ "$sanitize" -eq 1 ]; then
  BUILD_DIR="${LECTORIO_BUILD_DIR:-build-sanitize}"
  config+=(-DLECTORIO_SANITIZE=ON)
  ctest_extra=(-LE webengine)
else
  BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
  # installed under /usr, so that the packaging test makes the packages of
  # this very build (scripts/package.sh)
  config+=(-DLECTORIO_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr)
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"

mkdir -p "$BUILD_DIR/test-tmp"
reports="$BUILD_DIR/sanitizer-reports"
if [ "$sanitize" -eq 1 ]; then
  # what the build's own runs (test discovery, the movie writer) reported is
  # not the tests'
  rm -rf "$reports"
  mkdir -p "$reports"
fi
set +e
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 "${ctest_extra[@]}" 2>&1 | tee "$BUILD_DIR/ctest.log"
status=${PIPESTATUS[0]}
set -e

if [ "$sanitize" -eq 1 ] && [ -n "$(ls -A "$reports")" ]; then
  echo "sanitizer reports left by the tests or the programs they started ($reports):"
  for f in "$reports"/*; do
    echo "== $f"
    head -60 "$f"
  done
  echo "tests: sanitizer reports found: $(ls "$reports" | wc -l)"
  exit 1
fi

line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$BUILD_DIR/ctest.log" | tail -1 || true)"
if [ -z "$line" ]; then
  echo "tests: 0 passed, 1 failed (ctest gave no summary)"
  exit 1
fi
failed="$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')"
total="$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')"
if [ "$total" -eq 0 ]; then
  echo "tests: 0 passed, 1 failed (no test ran)"
  exit 1
fi

# lintian on the two packages the packaging test made: no errors
if [ "$sanitize" -eq 0 ]; then
  debs=("$BUILD_DIR"/packaging/debs/*.deb)
  total=$((total + 1))
  if [ ! -f "${debs[0]}" ]; then
    echo "lintian: the packaging test made no packages"
    failed=$((failed + 1))
    status=1
  elif ! lintian --fail-on error "${debs[@]}"; then
    echo "lintian: errors in ${debs[*]}"
    failed=$((failed + 1))
    status=1
  else
    echo "lintian: no errors in ${debs[*]}"
  fi
fi
echo "tests: $((total - failed)) passed, $failed failed"
exit "$status"
