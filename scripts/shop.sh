#!/usr/bin/env bash
# Starts Tavix in the shop folder var/shop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shop="$root/var/shop"
mkdir -p "$shop"
cd "$shop"
exec "$root/build/tavix" "$@"
