#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test with CTest,
# then prints one closing summary line.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
JOBS="$(nproc)"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTORIO_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

mkdir -p "$BUILD_DIR/test-tmp"
set +e
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 2>&1 | tee "$BUILD_DIR/ctest.log"
status=${PIPESTATUS[0]}
set -e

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
echo "tests: $((total - failed)) passed, $failed failed"
exit "$status"
