#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   pg-test-server.sh start STATE   initdb into a temporary folder, listen only on a Unix socket
#                                   there; STATE gets PGHOST, PGPORT, PGUSER, PGPASSWORD lines
#                                   (or SKIP=<reason> when the server packages are missing)
#   pg-test-server.sh restart STATE stop and start the server again (every session is dropped)
#   pg-test-server.sh stop STATE    stop the server and remove the folder and STATE
# The server refuses to run as root: as root it runs as the "postgres" system user.
set -euo pipefail
BIN=/usr/lib/postgresql/15/bin
cmd=${1:?start or stop}
state=${2:?state file}

run_as() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
    rm -f "$state"
    if [ ! -x "$BIN/initdb" ] || [ ! -f /usr/share/postgresql/15/extension/orafce.control ]; then
        echo "SKIP=postgresql-15 and postgresql-15-orafce are not installed" >"$state"
        echo "pg-test-server: server packages missing; server tests will be skipped"
        exit 0
    fi
    dir=$(mktemp -d /tmp/r5-pgtest.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
    umask 077
    printf '%s\n' "$password" >"$dir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pwfile"
    run_as "$BIN/initdb" -D "$dir/data" -A scram-sha-256 --pwfile "$dir/pwfile" -U r5admin \
        -E UTF8 --locale C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log"; rm -rf "$dir"; exit 1; }
    rm -f "$dir/pwfile"
    port=$((20000 + $$ % 20000))
    run_as "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses='' -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null || { cat "$dir/server.log"; rm -rf "$dir"; exit 1; }
    printf 'DIR=%s\nPGHOST=%s\nPGPORT=%s\nPGUSER=r5admin\nPGPASSWORD=%s\n' \
        "$dir" "$dir" "$port" "$password" >"$state"
    echo "pg-test-server: running in $dir, port $port"
    ;;
restart)
    dir=$(sed -n 's/^DIR=//p' "$state")
    [ -n "$dir" ] || { echo "pg-test-server: no server in $state" >&2; exit 1; }
    run_as "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
    ;;
stop)
    [ -f "$state" ] || exit 0
    dir=$(sed -n 's/^DIR=//p' "$state")
    if [ -n "$dir" ] && [ -d "$dir" ]; then
        run_as "$BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
        rm -rf "$dir"
    fi
    rm -f "$state"
    ;;
*)
    echo "usage: $0 start|restart|stop STATE" >&2
    exit 2
    ;;
esac
