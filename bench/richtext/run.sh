#!/usr/bin/env bash
# Our renderer against Qt's QTextDocument on the same large formatted text
# (64 KB of markup: tables, lists, mixed fonts), laid out and painted at the
# same width in the same run. The last line is "ratio R": our median time
# over QTextDocument's. SCALE=2: both drawn for a screen of pixel ratio 2.
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target bench_richtext >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench_richtext"
