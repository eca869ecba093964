#!/usr/bin/env bash
# Writes the seed corpus fuzz/corpus/<target>/ anew from the tests' records
# (fuzz/MakeSeeds.cpp), in the fuzz build (build-fuzz, made when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${LECTORIO_FUZZ_BUILD_DIR:-$(pwd)/build-fuzz}"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLECTORIO_FUZZ=ON > /dev/null
fi
nice -n 10 cmake --build "$build" -j 2 --target make-fuzz-seeds > /dev/null
rm -rf fuzz/corpus
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/make-fuzz-seeds" fuzz/corpus
du -sh fuzz/corpus
