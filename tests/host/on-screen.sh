#!/usr/bin/env bash
# Runs a command on a virtual screen of its own, with no window manager or under openbox, as the
# desktop scenarios start them (tests/desktop/desktop.sh): with openbox the windows a test host
# opens get a real window-manager frame.
# Usage: on-screen.sh <screen, e.g. 1280x720> <none|openbox> <artefact folder> <command> [arguments...]
screen=${1:?screen size}
wm=${2:?none or openbox}
output=${3:?artefact folder}
shift 3
command=("$@")

set -- "${command[0]}" "$output" "$screen" "$wm"
source "$(dirname "$0")/../desktop/desktop.sh"

desktop_start
"${command[@]}"
