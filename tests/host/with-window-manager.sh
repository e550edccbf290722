#!/usr/bin/env bash
# Runs a command on a virtual screen of its own under the openbox window manager, as the desktop
# scenarios start them (tests/desktop/desktop.sh), so the windows a test host opens get a real
# window-manager frame.
# Usage: with-window-manager.sh <screen, e.g. 1280x720> <artefact folder> <command> [arguments...]
screen=${1:?screen size}
output=${2:?artefact folder}
shift 2
command=("$@")

set -- "${command[0]}" "$output" "$screen" openbox
source "$(dirname "$0")/../desktop/desktop.sh"

desktop_start
"${command[@]}"
