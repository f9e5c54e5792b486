#!/usr/bin/env bash
# Prints how many compile jobs ./run and ./test start: one per core, but no more than one per 1.5 GiB of
# available memory (a compile of this code takes up to about a gigabyte; a machine with many cores and
# little memory must not swap), at least one. TAVIX_JOBS=n sets the number outright.
set -euo pipefail
if [ -n "${TAVIX_JOBS:-}" ]; then
    case "$TAVIX_JOBS" in
    *[!0-9]* | 0) echo "TAVIX_JOBS deve ser um número inteiro positivo (é \"$TAVIX_JOBS\")." >&2; exit 2 ;;
    esac
    echo "$TAVIX_JOBS"
    exit 0
fi
cores=$(nproc 2>/dev/null || echo 1)
avail_kib=$(awk '/^MemAvailable:/ { print $2; exit }' /proc/meminfo 2>/dev/null || true)
jobs=$cores
if [ -n "$avail_kib" ]; then
    by_memory=$((avail_kib / (1536 * 1024)))
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
fi
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"
