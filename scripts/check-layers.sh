#!/usr/bin/env bash
# The subsystems depend one way: app < masterdata < till < backoffice, with the program's entry (tavix/)
# above them all; the installer stands on app alone. Fails when an include or a library link goes the other
# way, so that a piece two subsystems need sinks to the lower one instead of tying them together. Also fails when a
# logic library shows a message itself (a Ui:: call) instead of returning what happened to the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0

{
    # "file:#include "x/..."" for every include of a project folder
    grep -rHE '^#include "[a-z]+/' --include='*.h' --include='*.cpp' app masterdata till backoffice installer tavix |
        sed -E 's/^([^:]*):#include "([a-z]+)\/.*/include \1 \2/'
    # "CMakeLists.txt library" for every library a folder's CMake file names
    find app masterdata till backoffice installer tavix -name CMakeLists.txt -print0 2>/dev/null |
        xargs -0 grep -HoE 'tavix_[a-z_]+' | sed -E 's/^([^:]*):(.*)/link \1 \2/'
} | awk '
function rank(f) {
    if (f == "app") return 0; if (f == "masterdata") return 1; if (f == "till") return 2
    if (f == "backoffice") return 3; if (f == "installer") return 1; if (f == "tavix") return 4
    return -1
}
function libfolder(l) {
    if (l ~ /^tavix_(app|controls)/) return "app"; if (l ~ /^tavix_masterdata/) return "masterdata"
    if (l ~ /^tavix_till/) return "till"; if (l ~ /^tavix_backoffice/) return "backoffice"
    if (l ~ /^tavix_installer/) return "installer"; return ""
}
function allowed(from, to) {
    if (from == to || to == "app" || from == "tavix") return 1
    # The installer and the program subsystems know nothing of each other.
    if (from == "installer" || to == "installer") return 0
    return rank(to) <= rank(from)
}
{
    split($2, parts, "/"); from = parts[1]
    to = ($1 == "include") ? $3 : libfolder($3)
    if (to == "" || rank(to) < 0) next
    if (!allowed(from, to)) {
        verb = ($1 == "include") ? "inclui" : "liga"
        printf "camadas: %s %s %s (%s não pode depender de %s)\n", $2, verb, $3, from, to > "/dev/stderr"
        bad = 1
    }
}
END { exit bad }' || bad=1

# A logic library is what CMake builds without WIDGETS (it links no Qt Widgets, so a widget include cannot build):
# it shows no message box either. Ui:: is how the windows show them; app/ui.* is that mechanism itself, and
# installer/main.cpp builds the program, not the library. Comments may name it.
for cmake in $(find app masterdata till backoffice installer -name CMakeLists.txt | sort); do
    grep -q 'tavix_library(' "$cmake" && ! grep -q 'WIDGETS' "$cmake" || continue
    folder=$(dirname "$cmake")
    find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -path app/ui.h ! -path app/ui.cpp \
        ! -path installer/main.cpp -print0 | sort -z | xargs -0 -r awk '
        { code = $0; sub(/\/\/.*/, "", code) }
        code ~ /(^|[^A-Za-z0-9_])Ui::/ {
            printf "camadas: %s:%d usa Ui:: (a lógica não mostra mensagens: devolve o que aconteceu e a janela mostra-o)\n", FILENAME, FNR > "/dev/stderr"
            bad = 1
        }
        END { exit bad }' || bad=1
done
exit $bad
