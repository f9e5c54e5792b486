#!/usr/bin/env bash
# Starts Tavix in the shop folder var/shop. The first run makes the folder as an installation would: its own
# PostgreSQL cluster (unix socket inside the folder, no TCP), the schema script and Config.ini beside the
# program, the database through nerbix's database step and the data-link file Tavix.UDL. Later runs reuse
# it and start the cluster when it is down. Run as root from a folder that postgres may not enter, the cluster
# lives in postgres's home instead and pg links to it.
#   TAVIX_SHOP  the shop folder (default var/shop)     TAVIX_BIN  where tavix and nerbix are (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shop=${TAVIX_SHOP:-$root/var/shop}
bin=${TAVIX_BIN:-$root/build}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$pgbin" ] || { echo "O servidor PostgreSQL não está instalado (scripts/bootstrap instala-o)." >&2; exit 1; }

# The cluster belongs to postgres when we are root (the server refuses to run as root), else to us. Its
# commands start from / (every path given them is whole): the current folder may be one postgres cannot enter.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

mkdir -p "$shop"
shop=$(cd "$shop" && pwd)
pg=$shop/pg
if [ "$(id -u)" -eq 0 ] && ! as_owner test -x "$shop"; then
    # postgres may not enter the shop folder (a checkout in /root, a private temporary folder). Opening the
    # folder up would open the user's home too: the cluster lives in postgres's own home instead, under a
    # name taken from the shop folder, and the link pg ties it to the folder.
    home=$(getent passwd postgres | cut -d: -f6)
    real=$home/tavix/$(printf '%s' "$shop" | sha256sum | cut -c1-16)
    if [ ! -L "$pg" ] || [ "$(readlink "$pg")" != "$real" ]; then
        if [ -f "$pg/data/PG_VERSION" ]; then
            echo "O cluster da loja em $pg não está ao alcance do utilizador postgres." >&2
            exit 1
        fi
        # A cluster under that name without the link belongs to an earlier, removed shop folder.
        if [ -f "$real/data/postmaster.pid" ]; then
            as_owner "$pgbin/pg_ctl" -D "$real/data" -m fast stop >/dev/null 2>&1 || true
        fi
        rm -rf "$pg" "$real"
        as_owner mkdir -p -m 700 "$home/tavix"
        ln -s "$real" "$pg"
    fi
    pg=$real
fi
if [ ! -f "$pg/data/PG_VERSION" ]; then
    rm -rf "$pg"
    mkdir -m 700 "$pg"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$pg"; fi
    as_owner "$pgbin/initdb" -D "$pg/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    # Reached only through the socket in a folder no one else may enter.
    printf "listen_addresses = ''\nunix_socket_directories = '%s'\n" "${pg//\'/\'\'}" |
        as_owner tee -a "$pg/data/postgresql.conf" >/dev/null
fi
# Waits stay short for every session: a deadlock is looked for after a tenth of a second, a row another
# workstation keeps locked fails the statement after 10 s, as the program's connections ask. A shop made before
# these lines gets them on its next start.
if ! grep -q '^deadlock_timeout' "$pg/data/postgresql.conf"; then
    printf "deadlock_timeout = '100ms'\nlock_timeout = '10s'\n" |
        as_owner tee -a "$pg/data/postgresql.conf" >/dev/null
    as_owner "$pgbin/pg_ctl" -D "$pg/data" reload >/dev/null 2>&1 || true
fi
if ! as_owner "$pgbin/pg_ctl" -D "$pg/data" status >/dev/null 2>&1; then
    as_owner "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/log" -w -t 60 start >/dev/null
fi

if [ ! -f "$shop/Tavix.UDL" ]; then
    cp "$root/installer/DBScript.inf" "$shop/DBScript.inf"
    [ -f "$shop/Config.ini" ] || cp "$root/installer/Config.ini" "$shop/Config.ini"
    # The socket folder admits only its owner: no passwords.
    if ! (cd "$shop" && NERBIX_ADMIN_PASSWORD='' NERBIX_PASSWORD='' "$bin/nerbix" --database --server "$pg" --admin postgres); then
        rm -f "$shop/Tavix.UDL"
        echo "A base de dados da loja não ficou criada." >&2
        exit 1
    fi
fi

cd "$shop"
exec "$bin/tavix" "$@"
