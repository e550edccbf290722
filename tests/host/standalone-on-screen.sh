#!/usr/bin/env bash
# Starts the standalone program on a 1280 x 720 virtual screen with a fresh user folder, saves a
# screenshot (xwd and ImageMagick) and checks the window's size: the framework's standalone window
# is the editor plus a 4-pixel border on each side, a 26-pixel title bar and the 30-pixel
# "Audio input is muted" notice; the editor's first scale leaves room for them, so a 980 x 651 editor
# (70 %) makes a 988 x 715 window that fits the 720-pixel screen, and the window lies on it whole
# (placed by the framework for a smaller size first, it is moved in once shown).
# Usage: standalone-on-screen.sh <standalone program> <screenshot.png>
set -euo pipefail
program=$1
shot=$2

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$shot")"

HOME=$home XDG_CONFIG_HOME=$home/.config "$program" > "$home/output.txt" 2>&1 &
pid=$!

window_geometry() {
    xwininfo -root -tree | awk '/"vellicor2": \("vellicor2"/ { print $(NF-1) }' | head -n 1
}

# Wait for the window (a loaded machine can take a while), then until its size stays put.
geometry=""
for _ in $(seq 1 600); do
    geometry=$(window_geometry)
    [ -n "$geometry" ] && break
    sleep 0.1
done
# The window shows at the framework's first size and takes the editor's a moment later (longer on
# a loaded machine): wait up to a minute for the expected size, then for it to stay put a second.
for _ in $(seq 1 60); do
    sleep 1
    latest=$(window_geometry)
    [ "$latest" = "$geometry" ] && [ "${latest%%+*}" = 988x715 ] && break
    geometry=$latest
done
xwd -root | convert xwd:- "$shot"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

size=${geometry%%+*}
echo "standalone window: ${geometry:-none} (screenshot: $shot)"
if [ "$size" != "988x715" ]; then
    echo "expected a 988x715 window around a 980x651 editor; the program said:"
    cat "$home/output.txt"
    exit 1
fi
IFS=+ read -r _ x y <<< "$geometry"
if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + 988)) -gt 1280 ] || [ $((y + 715)) -gt 720 ]; then
    echo "the window at $geometry leaves the 1280x720 screen"
    exit 1
fi
