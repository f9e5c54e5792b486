#!/usr/bin/env bash
# scripts/check-layers.sh on a copy of the sources: a message box called from the till's logic stops it, naming
# the file and line; one in a window does not.
set -euo pipefail
source=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/scripts"
cp "$source/scripts/check-layers.sh" "$copy/scripts/"
for folder in app masterdata till backoffice installer tavix; do
    cp -r "$source/$folder" "$copy/"
done

"$copy/scripts/check-layers.sh"

echo 'void plantedInAWindow() { Ui::error(QString()); }' >>"$copy/till/forms/frontoffice.cpp"
"$copy/scripts/check-layers.sh"

echo 'void planted() { Ui::error(QString()); }' >>"$copy/till/payment.cpp"
line=$(wc -l <"$copy/till/payment.cpp")
if out=$("$copy/scripts/check-layers.sh" 2>&1); then
    echo "check-layers passed a Ui:: call in till/payment.cpp" >&2
    exit 1
fi
grep -qF "camadas: till/payment.cpp:$line usa Ui::" <<<"$out" || {
    echo "unexpected report: $out" >&2
    exit 1
}
