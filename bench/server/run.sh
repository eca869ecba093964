#!/usr/bin/env bash
# The course server under load, on SQLite (DB=sqlite, the default) or
# PostgreSQL (DB=postgresql: a cluster of its own in a temporary folder, run
# as nobody when we are root, removed at the end).
#
# 1. Logins: LEARNERS learners (200) imported with the admin command from a
#    generated CSV sign in, CONCURRENCY (8) at a time, each on a connection of
#    its own as the player does; prints the p50 and p99 of a login's time.
# 2. Lesson starts: wrk on CONNECTIONS (32) connections for DURATION (10) s
#    posts a VELDARO_LECCION_INI message with a signed-in learner's session
#    cookie, against our server and against the reference, the same HTTP
#    library set up as ours answering every POST with our answer's bytes;
#    interleaved ours, reference, ours, reference. Every lesson start our
#    server answers is checked to be a stored viewing.
# Last line: "ratio R", our requests per second over the reference's (the
# means of the two runs each).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR="${LECTORIO_BUILD_DIR:-build}"
DB="${DB:-sqlite}"
LEARNERS="${LEARNERS:-200}"
CONCURRENCY="${CONCURRENCY:-8}"
CONNECTIONS="${CONNECTIONS:-32}"
DURATION="${DURATION:-10}"
THREADS="${THREADS:-2}"

case "$DB" in sqlite|postgresql) ;; *) echo "DB is sqlite or postgresql, not $DB" >&2; exit 2 ;; esac
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }

cmake --build "$BUILD_DIR" --target lectorio-course-server bench_server_client bench_fixed_answer >/dev/null
SERVER="$PWD/$BUILD_DIR/src/app/course-server/lectorio-course-server"
[ -x "$SERVER" ] || SERVER="$(find "$PWD/$BUILD_DIR" -name lectorio-course-server -type f -perm -u+x | head -1)"
CLIENT="$PWD/$BUILD_DIR/bench/bench_server_client"
REFERENCE="$PWD/$BUILD_DIR/bench/bench_fixed_answer"
LUA="$PWD/bench/server/lesson-start.lua"

WORK="$(mktemp -d /tmp/lectorio-bench-server-XXXXXX)"
PG_BIN=""
PG_DATA=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$PG_DATA" ]; then
    as_cluster_user "$PG_BIN/pg_ctl" -D "$PG_DATA" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

as_cluster_user() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# --- the database
if [ "$DB" = postgresql ]; then
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  PG_DIR="$WORK/pg"
  mkdir "$PG_DIR"
  PG_DATA="$PG_DIR/data"
  PG_PASSWORD="pg-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  echo "$PG_PASSWORD" >"$PG_DIR/password"
  [ "$(id -u)" = 0 ] && chown nobody: "$WORK" "$PG_DIR" "$PG_DIR/password" && chmod 711 "$WORK"
  PG_PORT="$(free_port)"
  as_cluster_user "$PG_BIN/initdb" -D "$PG_DATA" -U lectorio --pwfile="$PG_DIR/password" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1
  # PostgreSQL as installed (fsync on): each acknowledged change is on disk,
  # as with SQLite
  as_cluster_user "$PG_BIN/pg_ctl" -D "$PG_DATA" -w -t 60 -l "$PG_DIR/log" \
    -o "-k $PG_DIR -p $PG_PORT -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null
  as_cluster_user "$PG_BIN/psql" -q -h "$PG_DIR" -p "$PG_PORT" -U lectorio -d postgres -c "CREATE DATABASE cursos" >/dev/null
  DB_URL="postgresql://lectorio:$PG_PASSWORD@127.0.0.1:$PG_PORT/cursos"
  echo "engine: PostgreSQL $("$PG_BIN/postgres" --version | awk '{print $3}') (a cluster of its own, fsync on)"
else
  DB_URL="$WORK/cursos.db"
  echo "engine: SQLite (a file, WAL, each commit synced)"
fi

# --- the learners
CSV="$WORK/learners.csv"
{
  echo "user,password,treatment,names,surnames,number"
  for i in $(seq "$LEARNERS"); do
    printf 'alumno%03d,Clave-%s,Sr.,Nombre%d,Apellido%d,%d\n' "$i" "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')" "$i" "$i" "$((1000 + i))"
  done
} >"$CSV"
t0=$(date +%s.%N)
"$SERVER" admin --db "$DB_URL" learners import "$CSV" 2>"$WORK/import.err" || { cat "$WORK/import.err" >&2; exit 1; }
printf 'imported %d learners in %.1f s\n' "$LEARNERS" "$(echo "$(date +%s.%N) - $t0" | bc -l)"

# --- a server, started in the background; its address in STARTED_URL
start_and_wait() {  # NAME COMMAND...
  local name=$1
  shift
  "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  pids+=($!)
  for _ in $(seq 300); do
    STARTED_URL="$(grep -o 'http://[^ ]*/' "$WORK/$name.out" 2>/dev/null | head -1 || true)"
    if [ -n "$STARTED_URL" ]; then return; fi
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name did not start:" >&2
  cat "$WORK/$name.err" >&2
  exit 1
}
start_and_wait server "$SERVER" --port 0 --db "$DB_URL"
OURS="$STARTED_URL"

# --- logins
"$CLIENT" logins "$OURS" "$CSV" "$CONCURRENCY" >"$WORK/logins.txt"
percentile() {  # P: nearest rank of the sorted times on standard input
  sort -n | awk -v p="$1" '{a[NR]=$1} END {r=int((p*NR+99)/100); if (r<1) r=1; printf "%.1f", a[r]}'
}
n=$(wc -l <"$WORK/logins.txt")
[ "$n" -eq "$LEARNERS" ] || { echo "only $n of $LEARNERS logins answered" >&2; exit 1; }
p50=$(percentile 50 <"$WORK/logins.txt")
p99=$(percentile 99 <"$WORK/logins.txt")
pmax=$(sort -n "$WORK/logins.txt" | tail -1)
printf 'logins: %d learners, %d at a time: p50 %s ms, p99 %s ms, max %.1f ms\n' "$n" "$CONCURRENCY" "$p50" "$p99" "$pmax"

# --- lesson starts
"$CLIENT" prepare "$OURS" alumno001 "$(sed -n 2p "$CSV" | cut -d, -f2)" "$WORK"
start_and_wait reference "$REFERENCE" "$WORK/lesson-start.answer"
REF="$STARTED_URL"
viewings() { "$SERVER" admin --db "$DB_URL" report viewings 2>/dev/null | tail -n +2 | wc -l; }

run_wrk() {  # URL LABEL: prints the requests per second
  LESSON_START_DIR="$WORK" wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" -s "$LUA" "${1}VELDARO_LECCION_INI" \
    >"$WORK/wrk-$2.txt" 2>&1
  if grep -q -e 'Non-2xx' -e 'Socket errors' "$WORK/wrk-$2.txt"; then
    grep -e 'Non-2xx' -e 'Socket errors' "$WORK/wrk-$2.txt" | sed "s/^ */$2: /" >&2
  fi
  awk '/^Requests\/sec:/ {print $2}' "$WORK/wrk-$2.txt"
}
requests_of() { awk '/requests in/ {print $1}' "$WORK/wrk-$1.txt"; }

ours=(); theirs=()
for round in 1 2; do
  before=$(viewings)
  r=$(run_wrk "$OURS" "ours-$round")
  stored=$(( $(viewings) - before ))
  answered=$(requests_of "ours-$round")
  # wrk counts the answers it read; a request in flight at the end may be
  # stored without being counted
  if [ "$stored" -lt "$answered" ] || [ "$stored" -gt $((answered + CONNECTIONS)) ]; then
    echo "ours: $answered lesson starts answered but $stored viewings stored" >&2
    exit 1
  fi
  printf 'lesson starts, ours, run %d:      %8.1f requests/s (%d answered, %d viewings stored; latency avg %s)\n' \
    "$round" "$r" "$answered" "$stored" "$(awk '/^ *Latency/ {print $2; exit}' "$WORK/wrk-ours-$round.txt")"
  ours+=("$r")
  r=$(run_wrk "$REF" "reference-$round")
  printf 'lesson starts, reference, run %d: %8.1f requests/s (%d answered; latency avg %s)\n' \
    "$round" "$r" "$(requests_of "reference-$round")" "$(awk '/^ *Latency/ {print $2; exit}' "$WORK/wrk-reference-$round.txt")"
  theirs+=("$r")
done
"$CLIENT" check "$OURS" "$WORK"

mean() { printf '%s\n' "$@" | awk '{s+=$1} END {printf "%.1f", s/NR}'; }
our_mean=$(mean "${ours[@]}")
ref_mean=$(mean "${theirs[@]}")
printf 'lesson starts on %d connections: ours %s requests/s, reference %s requests/s (means of 2 runs of %d s)\n' \
  "$CONNECTIONS" "$our_mean" "$ref_mean" "$DURATION"
printf 'ratio %.3f\n' "$(echo "$our_mean / $ref_mean" | bc -l)"
