# Shared steps of the desktop scenarios: each scenario script sources this file, starts its own
# virtual screen (optionally with the openbox window manager), starts the real standalone program
# with a fresh user folder, and drives it with real X events through the XTest extension
# (xdotool), as a person at the keyboard and mouse would. Screenshots go to the artefact folder.
#
#   source "$(dirname "$0")/desktop.sh"
#   desktop_start 1280x720 openbox       # screen size; "none" or "openbox"
#   program_start                        # or: program_start '<Settings parameterArtEnabled="0"/>'
#   design_click 287 290 ctrl            # a point of the 1400 x 930 design, with modifiers
#   screenshot modulation-editor-open
#
# Scenario scripts are called as: script <standalone program> <artefact folder> <screen> <wm>.

set -euo pipefail

DESKTOP_PROGRAM=${1:?standalone program}
DESKTOP_OUTPUT=${2:?artefact folder}
DESKTOP_SCREEN=${3:-1280x720}
DESKTOP_WM=${4:-none}
DESKTOP_NAME="$(basename "$0" .sh)-${DESKTOP_SCREEN}-${DESKTOP_WM}"
DESKTOP_HOME=$(mktemp -d)
DESKTOP_PIDS=()
PROGRAM_PID=""
MAIN_WINDOW=""

mkdir -p "$DESKTOP_OUTPUT"

desktop_cleanup() {
    local pid
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
    for pid in "${DESKTOP_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$DESKTOP_HOME"
}
trap desktop_cleanup EXIT

fail() {
    echo "FAIL ($DESKTOP_NAME): $*"
    screenshot failure || true
    if [ -f "$DESKTOP_HOME/program-output.txt" ]; then
        echo "--- the program said:"
        tail -n 40 "$DESKTOP_HOME/program-output.txt"
    fi
    exit 1
}

note() { echo "[$DESKTOP_NAME] $*"; }

# Waits up to $1 seconds (tenths allowed) for the command in the remaining arguments to succeed.
wait_until() {
    local tenths
    tenths=$(awk -v s="$1" 'BEGIN { printf "%d", s * 10 }')
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Waits up to $1 seconds for the command in the remaining arguments to fail.
wait_while() {
    local limit=$1
    shift
    wait_until "$limit" negate "$@"
}

negate() { ! "$@"; }

#---------------------------------------------------------------------------------------------------
# The screen and the window manager

desktop_start() {
    local screen=${1:-$DESKTOP_SCREEN} wm=${2:-$DESKTOP_WM} n pid=""
    # A display number of its own, far from :0 (where programs without DISPLAY fall back to) and
    # from xvfb-run's (:99 downwards), so scenarios run side by side with every other test.
    for n in $(shuf -i 200-899 -n 40); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp > "$DESKTOP_HOME/xvfb.txt" 2>&1 &
        pid=$!
        if wait_until 10 test -S "/tmp/.X11-unix/X$n" && sleep 0.3 && kill -0 "$pid" 2>/dev/null; then
            break
        fi
        kill "$pid" 2>/dev/null || true
        pid=""
    done
    [ -n "$pid" ] || fail "no virtual screen could be started"
    DESKTOP_PIDS+=("$pid")
    export DISPLAY=":$n"

    if [ "$wm" = openbox ]; then
        # On a loaded machine openbox can take long to take over the screen, or give up when another
        # client holds the screen at that moment: wait generously and start it again if it quit.
        local attempt started=""
        for attempt in 1 2 3; do
            HOME=$DESKTOP_HOME openbox --sm-disable >> "$DESKTOP_HOME/openbox.txt" 2>&1 &
            pid=$!
            DESKTOP_PIDS+=("$pid")
            if wait_until 30 wm_running "$pid"; then
                started=yes
                break
            fi
            note "openbox not running after attempt $attempt"
            kill "$pid" 2>/dev/null || true
        done
        if [ -z "$started" ]; then
            cat "$DESKTOP_HOME/openbox.txt" 2>/dev/null || true
            fail "openbox did not start"
        fi
    fi
}

# True once the window manager announces itself on the root window; false at once if it quit.
wm_running() {
    kill -0 "$1" 2>/dev/null || return 1
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# The area windows may use, as "x y width height": the window manager's work area, else the screen.
usable_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',' | awk '{ print $1, $2, $3, $4 }')
    if [ -z "$area" ]; then
        area=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print 0, 0, w, h }')
    fi
    echo "$area"
}

#---------------------------------------------------------------------------------------------------
# The program

# Starts the standalone program with a fresh user folder. The optional argument is XML placed inside
# the processor state's "Parameters" element (for example editor settings); everything else starts
# at its defaults.
program_start() {
    local state=${1:-}
    mkdir -p "$DESKTOP_HOME/.config"
    if [ -n "$state" ]; then
        python3 "$(dirname "${BASH_SOURCE[0]}")/standalone-settings.py" "$DESKTOP_HOME/.config/vellicor2.settings" "$state"
    fi
    HOME=$DESKTOP_HOME XDG_CONFIG_HOME=$DESKTOP_HOME/.config "$DESKTOP_PROGRAM" > "$DESKTOP_HOME/program-output.txt" 2>&1 &
    PROGRAM_PID=$!
    wait_until 60 main_window_found || fail "the program's window did not appear"
    MAIN_WINDOW=$(main_window_found)
    wait_until_still "$MAIN_WINDOW"
    # The tab's panels are built after the window shows, and the window is fitted to the screen
    # again in the seconds after: a control under a resting mouse is found only once it is there.
    wait_until 30 pre_tab_showing || fail "the Pre tab's panels did not show"
    wait_until_still "$MAIN_WINDOW"
}

# True once the Pre tab's first panel is on the screen: a point of its title bar, clear of its
# buttons and its title, in the default theme's title bar colour.
pre_tab_showing() {
    [ "$(pixel_at $(design_point 300 122))" = "196 196 196" ]
}

main_window_found() {
    xdotool search --onlyvisible --name '^vellicor2$' 2>/dev/null | head -n 1 | grep .
}

# Waits until a window's geometry stays the same for a second.
wait_until_still() {
    local window=$1 last="" now
    for _ in $(seq 1 30); do
        now=$(window_rect "$window")
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.5
    done
}

program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

#---------------------------------------------------------------------------------------------------
# Windows

# A window's client area on the screen, as "x y width height".
window_rect() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
                                        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# The window manager's frame around a window, as "left right top bottom" (zeros without one).
frame_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    echo "${extents:-0 0 0 0}"
}

# A window with its frame, as "x y width height".
framed_rect() {
    local x y w h l r t b
    read -r x y w h <<< "$(window_rect "$1")"
    read -r l r t b <<< "$(frame_extents "$1")"
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# Fails unless the window, frame included, lies inside the usable area.
expect_window_inside() {
    local window=$1 what=$2 x y w h ax ay aw ah
    read -r x y w h <<< "$(framed_rect "$window")"
    read -r ax ay aw ah <<< "$(usable_area)"
    if [ "$x" -lt "$ax" ] || [ "$y" -lt "$ay" ] || [ $((x + w)) -gt $((ax + aw)) ] || [ $((y + h)) -gt $((ay + ah)) ]; then
        fail "$what at ${w}x${h}+${x}+${y} (with its frame) leaves the usable area ${aw}x${ah}+${ax}+${ay}"
    fi
    note "$what at ${w}x${h}+${x}+${y} lies inside ${aw}x${ah}+${ax}+${ay}"
}

# The top-level windows of the program other than the main window (call-out boxes, tooltips,
# dialogs), one "id width height" line each, as the X server lists them.
other_windows() {
    xwininfo -root -children 2>/dev/null \
        | awk -v main="$(printf '0x%x' "$MAIN_WINDOW")" '$1 ~ /^0x/ && $1 != main && /"vellicor2"\)/ {
              split($0, parts, ")  "); split(parts[2], g, /[x+ ]/); print $1, g[1], g[2] }'
}

#---------------------------------------------------------------------------------------------------
# The editor inside the standalone window: the framework's window holds it with a 4-pixel border,
# so its width is the window's less 8 pixels, and it sits on the window's bottom edge (less the
# border); its scale is its width over the 1400-unit design.

editor_geometry() {
    local x y w h ew eh
    read -r x y w h <<< "$(window_rect "$MAIN_WINDOW")"
    ew=$((w - 8))
    eh=$(awk -v ew="$ew" 'BEGIN { printf "%d", ew * 930 / 1400 }')
    echo $((x + 4)) $((y + h - 4 - eh)) "$ew" "$eh"
}

# A point of the 1400 x 930 design on the screen, as "x y".
design_point() {
    local ex ey ew eh
    read -r ex ey ew eh <<< "$(editor_geometry)"
    awk -v ex="$ex" -v ey="$ey" -v s="$(awk -v ew="$ew" 'BEGIN { print ew / 1400 }')" -v dx="$1" -v dy="$2" \
        'BEGIN { printf "%d %d\n", ex + dx * s, ey + dy * s }'
}

# Clicks a design point with the left button; the optional modifiers (ctrl, shift, alt) are held
# around the click as keys, as a person holds them.
design_click() {
    local x y
    read -r x y <<< "$(design_point "$1" "$2")"
    shift 2
    screen_click "$x" "$y" "$@"
}

screen_click() {
    local x=$1 y=$2 key
    shift 2
    xdotool mousemove "$x" "$y"
    sleep 0.2
    for key in "$@"; do xdotool keydown "$key"; done
    xdotool click 1
    for key in "$@"; do xdotool keyup "$key"; done
}

#---------------------------------------------------------------------------------------------------
# Screenshots: the whole virtual screen, as PNG in the artefact folder.
screenshot() {
    local file="$DESKTOP_OUTPUT/$DESKTOP_NAME-$1.png"
    import -window root "$file" 2>/dev/null && note "screenshot $file"
}

# The colour of a screen point, as "r g b".
pixel_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null \
        | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# The editor's scale: its width over the 1400-unit design.
editor_scale() {
    local ex ey ew eh
    read -r ex ey ew eh <<< "$(editor_geometry)"
    awk -v ew="$ew" 'BEGIN { printf "%.4f", ew / 1400 }'
}

# Moves the pointer to a corner of the screen outside the program's window (so no tooltip shows and
# the pointer is over no window of the program); prints the corner, or fails when there is none.
park_pointer() {
    local x y w h sw sh cx cy
    read -r x y w h <<< "$(framed_rect "$MAIN_WINDOW")"
    read -r sw sh <<< "$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
    for corner in "1 $((sh - 2))" "$((sw - 2)) $((sh - 2))" "1 1" "$((sw - 2)) 1"; do
        read -r cx cy <<< "$corner"
        if [ "$cx" -lt "$x" ] || [ "$cx" -ge $((x + w)) ] || [ "$cy" -lt "$y" ] || [ "$cy" -ge $((y + h)) ]; then
            xdotool mousemove "$cx" "$cy"
            echo "$cx $cy"
            return 0
        fi
    done
    return 1
}
