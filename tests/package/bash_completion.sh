#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The bash completion as bash calls it: COMP_WORDS split as readline splits the line (with "="
# a word of its own, as in bash's default COMP_WORDBREAKS, or kept in the word), COMP_CWORD the
# word under the cursor; COMPREPLY must hold whole file names, spaces and quotes included, and
# the values of "--option VALUE" and "--option=VALUE".
#   bash_completion.sh COMPLETION SCRATCH
set -uo pipefail
completion=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/out dir"
cd "$scratch" || exit 1
: >"two words.gif"
: >"it's.png"
: >plain.mp4
# shellcheck disable=SC1090
source "$completion"

failures=0
# expect REPLIES WORD...: the words of the line, the last one under the cursor; REPLIES are the
# replies sorted and joined by "|".
expect() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _starscroll
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
    if [ "$got" != "$expected" ]; then
        echo "FAIL: [$*] offered '$got', not '$expected'"
        failures=$((failures + 1))
    fi
}

all_files="it's.png|out dir|plain.mp4|two words.gif"
expect "two words.gif" starscroll --record tw
expect "two words.gif" starscroll --record '"tw'
expect "two words.gif" starscroll --record "'two w"
expect "two words.gif" starscroll --record 'two\ w'
expect "it's.png" starscroll --record "it"
expect "it's.png" starscroll --record "it\\'"
expect "out dir" starscroll --frames 9 --record "ou"
expect "$all_files" starscroll --record ""
expect "two words.gif" starscroll --record = tw
expect "$all_files" starscroll --record =
expect "--record=two words.gif" starscroll --record=tw
expect "off|on" starscroll --vsync ""
expect "off|on" starscroll --vsync =
expect "off" starscroll --vsync = of
expect "--vsync=off|--vsync=on" starscroll --vsync=
expect "sextants|sixel|symbols" starscroll --terminal-mode s
expect "--terminal-mode=sextants|--terminal-mode=sixel|--terminal-mode=symbols" \
    starscroll --terminal-mode=s
expect "4:3|square" starscroll --aspect = ""
expect "square" starscroll --aspect sq
expect "both|vertical" starscroll --integer-scale =
expect "--integer-scale=both" starscroll --integer-scale=b
expect "--fullscreen" starscroll --integer-scale --fu
expect "" starscroll --geometry ""
expect "" starscroll --frames ""
expect "" starscroll --scale=
expect "--fullscreen" starscroll --quiet --fu
expect "--terminal|--terminal-mode" starscroll --ter

# And once through readline itself, in an interactive bash in a tmux pane: what Tab puts on the
# line is the name whole and quoted, with "=" and without.
if command -v tmux >/dev/null; then
    socket=$scratch/tmux.socket
    tmux -S "$socket" -f /dev/null new-session -d -x 150 -y 10 \
        "env -i HOME=$scratch TERM=xterm PATH=$PATH PS1='$ ' bash --norc --noprofile -i"
    trap 'tmux -S "$socket" kill-server 2>/dev/null' EXIT
    tmux -S "$socket" send-keys "source '$completion'; cd '$scratch'; clear" Enter
    typed() {
        local keys=$1 expected=$2 screen=""
        tmux -S "$socket" send-keys -l "$keys"
        tmux -S "$socket" send-keys Tab
        for _ in $(seq 100); do
            screen=$(tmux -S "$socket" capture-pane -p)
            grep -qF -- "$expected" <<<"$screen" && break
            sleep 0.1
        done
        grep -qF -- "$expected" <<<"$screen" || {
            echo "FAIL: Tab after '$keys' gave: $screen"
            failures=$((failures + 1))
        }
        tmux -S "$socket" send-keys C-u
    }
    typed "starscroll --record tw" 'starscroll --record two\ words.gif'
    typed "starscroll --record=\"tw" 'starscroll --record="two words.gif"'
    typed "starscroll --aspect=sq" 'starscroll --aspect=square'
fi
[ "$failures" -eq 0 ] || exit 1
echo "bash completion: every case offered what it should"
