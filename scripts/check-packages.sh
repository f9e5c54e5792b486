#!/usr/bin/env bash
# After configure: every CMake package configuration the build read from the system (the *_DIR entries
# of build/CMakeCache.txt) must come from a Debian package that scripts/bootstrap installs, directly or as
# a hard dependency. Otherwise a fresh machine stops at configure where this one, which happens to have
# the package, does not.
#   scripts/check-packages.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cache=$build/CMakeCache.txt
[ -f "$cache" ] || { echo "Falta $cache: configure primeiro." >&2; exit 2; }
command -v dpkg-query >/dev/null && command -v apt-cache >/dev/null ||
    { echo "Sem dpkg/apt-cache: verificação de pacotes omitida."; exit 0; }

mapfile -t listed < <("$root/scripts/bootstrap" --list)

# The dependency closure of bootstrap's list, kept in the build folder until the list changes.
closure=$build/bootstrap-closure.txt
key=$(printf '%s\n' "${listed[@]}" | md5sum | cut -d' ' -f1)
if [ ! -f "$closure" ] || [ "$(head -n 1 "$closure")" != "$key" ]; then
    {
        echo "$key"
        printf '%s\n' "${listed[@]}"
        apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
            --no-enhances "${listed[@]}" 2>/dev/null |
            sed -n 's/^ *\(Pre\)\?Depends: *//p; /^[^ <]/p' | sed 's/:.*$//; s/^<\(.*\)>$/\1/' | sort -u
    } >"$closure.tmp"
    mv "$closure.tmp" "$closure"
fi

# The package configurations read from system folders, as "entry<TAB>config file". Few processes: the
# check runs on every ./test.
shopt -s nullglob
configs=()
paths=()
while IFS= read -r line; do
    name=${line%%:*}
    dir=${line#*=}
    case "$name" in *_INCLUDE_DIR | CMAKE_* | *_BINARY_DIR | *_SOURCE_DIR) continue ;; esac
    case "$dir" in /usr/* | /lib/* | /lib64/* | /opt/*) ;; *) continue ;; esac
    files=("$dir"/*Config.cmake "$dir"/*-config.cmake)
    [ ${#files[@]} -gt 0 ] || continue
    f=${files[0]}
    configs+=("${name%_DIR}"$'\t'"$f")
    # With the merged /usr, dpkg may know the file under /lib rather than /usr/lib.
    paths+=("$f")
    case "$f" in /usr/lib/*) paths+=("${f#/usr}") ;; esac
done < <(grep -E '^[A-Za-z0-9_]+_DIR:(PATH|STRING|FILEPATH)=' "$cache")
[ ${#configs[@]} -gt 0 ] || exit 0

# One dpkg query for all of them (one per file takes about a second each).
missing=$(
    {
        dpkg-query -S "${paths[@]}" 2>/dev/null | sed 's/^/O\t/' || true
        sed 's/^/C\t/' "$closure"
        printf 'E\t%s\n' "${configs[@]}"
    } | awk -F'\t' '
        $1 == "C" { have[$2] = 1; next }
        $1 == "O" {
            split($2, part, ": "); pkgs = part[1]; file = substr($2, length(pkgs) + 3)
            split(pkgs, p, ", "); sub(/:.*/, "", p[1]); owner[file] = p[1]; next
        }
        $1 == "E" {
            f = $3; alt = f; sub(/^\/usr/, "", alt)
            pkg = (f in owner) ? owner[f] : ((alt in owner) ? owner[alt] : "")
            if (pkg == "") print "  " $2 " (" f ": nenhum pacote Debian o instala)"
            else if (!(pkg in have)) print "  " pkg " (" $2 ")"
        }'
)

if [ -n "$missing" ]; then
    echo "A compilação usa pacotes que scripts/bootstrap não instala (acrescente-os à lista):" >&2
    printf '%s\n' "$missing" | sort -u >&2
    exit 1
fi
