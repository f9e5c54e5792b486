#!/usr/bin/env bash
# Fails on a source file that differs from .clang-format, naming it; `scripts/check-format.sh --fix`
# formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find app masterdata till backoffice installer tavix tests bench \
    \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/tavix-format.$$; then
    grep -oE '^[^:]+\.(cpp|h)' /tmp/tavix-format.$$ | sort -u | sed 's/^/formato: /' >&2
    echo "Formate com scripts/check-format.sh --fix" >&2
    rm -f /tmp/tavix-format.$$
    exit 1
fi
rm -f /tmp/tavix-format.$$
