#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests: a temporary cluster on a unix socket, no TCP.
#   eval "$(scripts/testpg.sh start)"   starts it, builds the template database from DBScript.inf
#                                        and prints the exports TAVIX_TEST_PGHOST / TAVIX_TEST_PGPORT
#   scripts/testpg.sh template          rebuilds the template (after the schema changed)
#   scripts/testpg.sh stop              stops the server named by TAVIX_TEST_PGHOST and removes it
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
port=${TAVIX_TEST_PGPORT:-5432}

# The server runs as postgres when we are root, started from / since it may not enter the current folder.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

build_template() {
    local dir=$1
    local script="$root/installer/DBScript.inf"
    psql_() { psql -X -q -h "$dir" -p "$port" -U postgres -v ON_ERROR_STOP=1 "$@"; }
    psql_ -d postgres -c "DROP DATABASE IF EXISTS tavix_template" >/dev/null
    psql_ -d postgres -c "CREATE DATABASE tavix_template" >/dev/null
    if [ -f "$script" ]; then
        # Batches end at lines that are exactly "GO", as the installer reads them.
        sed 's/\r$//; s/^GO$/;/' "$script" | psql_ -d tavix_template -f - >/dev/null
    fi
}

case "${1:-}" in
start)
    [ -n "$pgbin" ] || { echo "PostgreSQL server not installed (scripts/bootstrap installs it)" >&2; exit 1; }
    dir=$(mktemp -d /tmp/tavix-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$pgbin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o "-k $dir -p $port -c listen_addresses='' \
        -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c autovacuum=off -c max_connections=200" \
        start >/dev/null
    build_template "$dir" >&2
    echo "export TAVIX_TEST_PGHOST=$dir TAVIX_TEST_PGPORT=$port"
    ;;
template)
    build_template "${TAVIX_TEST_PGHOST:?start the server first}"
    ;;
stop)
    dir=${TAVIX_TEST_PGHOST:-}
    [ -n "$dir" ] && [ -d "$dir/data" ] || exit 0
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|template|stop" >&2
    exit 2
    ;;
esac
