#!/usr/bin/env bash
# Opening a large lesson: our reader against unzip extracting the same
# archive to /dev/null, in the same run. Prints the times, our peak memory
# against the members' total size, and as its last line "ratio R" (our time
# over unzip's, medians of several runs).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
RUNS="${RUNS:-5}"
WORK="${LECTORIO_BENCH_DIR:-$BUILD_DIR/bench-data}"
PASSWORD="bench-password-0001"
ARCHIVE="$WORK/large-lesson.LEC"

cmake --build "$BUILD_DIR" --target bench_open_lesson >/dev/null
BENCH="$BUILD_DIR/bench/bench_open_lesson"
mkdir -p "$WORK"
if [ ! -f "$ARCHIVE" ]; then
  echo "generating $ARCHIVE (once)..."
  "$BENCH" generate "$ARCHIVE.tmp" "$PASSWORD"
  mv "$ARCHIVE.tmp" "$ARCHIVE"
fi

members=$(unzip -Z -t "$ARCHIVE" | sed -E 's/.* ([0-9]+) bytes uncompressed.*/\1/')
echo "archive: $(du -h "$ARCHIVE" | cut -f1), members uncompressed: $members bytes"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
now() { date +%s.%N; }

# warm the page cache
cat "$ARCHIVE" >/dev/null

ours=(); theirs=(); peaks=()
for i in $(seq "$RUNS"); do
  t0=$(now)
  /usr/bin/time -f '%M' -o "$WORK/time.txt" "$BENCH" open "$ARCHIVE" "$PASSWORD" >/dev/null
  t1=$(now)
  unzip -qq -P "$PASSWORD" -p "$ARCHIVE" >/dev/null
  t2=$(now)
  ours+=("$(echo "$t1 - $t0" | bc -l)")
  theirs+=("$(echo "$t2 - $t1" | bc -l)")
  peaks+=("$(cat "$WORK/time.txt")")
done

our_median=$(printf '%s\n' "${ours[@]}" | median)
unzip_median=$(printf '%s\n' "${theirs[@]}" | median)
peak_kb=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
spread() { printf '%s\n' "$@" | sort -n | awk 'NR==1 {lo=$1} {hi=$1} END {printf "%s to %s", lo, hi}'; }
printf 'ours:  %s s (median of %d, spread %s: %s)\n' "$our_median" "$RUNS" "$(spread "${ours[@]}")" "${ours[*]}"
printf 'unzip: %s s (median of %d, spread %s: %s)\n' "$unzip_median" "$RUNS" "$(spread "${theirs[@]}")" "${theirs[*]}"
printf 'peak memory: %d KB, members total: %d KB, memory ratio %.3f\n' "$peak_kb" "$((members / 1024))" \
  "$(echo "$peak_kb * 1024 / $members" | bc -l)"
printf 'ratio %.3f\n' "$(echo "$our_median / $unzip_median" | bc -l)"
