#!/usr/bin/env bash
# Ctrl + click on a knob opens its modulation editor in a call-out box pointing at the knob; the box
# stays open until the user closes it (its "x", Escape, a click outside it), also when the program
# loses the keyboard focus, and it looks right on a screen without a compositor (no black margin).
source "$(dirname "$0")/desktop.sh"

desktop_start
program_start

# The pre compressor's threshold knob on the Pre tab, and a spot of the header far from it and
# from its box: the window is dimmed exactly while a call-out box is open.
read -r knob_x knob_y <<< "$(design_point 191 320)"
read -r spot_x spot_y <<< "$(design_point 860 45)"
scale=$(editor_scale)

park_pointer > /dev/null || fail "no screen corner outside the window to park the pointer"
brightness() {
    local r g b
    read -r r g b <<< "$(pixel_at "$spot_x" "$spot_y")"
    echo $((r + g + b))
}
header_showing() { [ "$(brightness)" -gt 150 ]; }
wait_until 10 header_showing || fail "the header spot reads $(pixel_at "$spot_x" "$spot_y") before any call-out: not the header background"
bright=$(brightness)

dimmed() {
    local r g b
    read -r r g b <<< "$(pixel_at "$spot_x" "$spot_y")"
    [ $(( (r + g + b) * 10 )) -lt $(( bright * 7 )) ]
}

open_editor() {
    screen_click "$knob_x" "$knob_y" ctrl
    park_pointer > /dev/null
    wait_until 15 dimmed || fail "Ctrl + click on a knob opened no modulation editor ($1)"
}

probe() {
    local shot="$DESKTOP_OUTPUT/$DESKTOP_NAME-$1.png"
    screenshot "$1" > /dev/null
    python3 "$(dirname "$0")/callout-probe.py" "$shot" "$knob_x" "$knob_y" "$scale"
}

# 1. It stays open, points at the knob, shows no black margin, and Escape closes it.
open_editor "first"
sleep 2
dimmed || fail "the modulation editor closed by itself within two seconds"
found=$(probe modulation-editor-open)
note "$(echo "$found" | tr '\n' ' ')"
echo "$found" | grep -q '^content [0-9]' || fail "no call-out box below the knob on the screen"
read -r _ black sampled <<< "$(echo "$found" | grep '^margin-black')"
[ "$black" -eq 0 ] || fail "$black of $sampled pixels of the box's margin are black (no compositor draws them)"
echo "$found" | grep -q '^arrow 1' || fail "the box shows no arrow pointing at the knob"

xdotool key Escape
wait_while 10 dimmed || fail "Escape did not close the modulation editor"

# 2. Another program takes the keyboard focus (its window opens and gets the focus, the pointer is
#    elsewhere): the box stays until the user closes it with its "x".
open_editor "second"
read -r screen_w screen_h <<< "$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
xev -geometry "200x150+$((screen_w - 210))+$((screen_h - 170))" > /dev/null 2>&1 &
other=$!
DESKTOP_PIDS+=("$other")
other_window=$(xdotool search --sync --onlyvisible --name '^Event Tester$' | head -n 1)
xdotool windowfocus "$other_window"
other_has_focus() { [ "$(xdotool getwindowfocus)" = "$other_window" ]; }
wait_until 10 other_has_focus || fail "the other program did not get the keyboard focus"
sleep 1.5   # the framework would close the box within 200 ms of losing the focus
other_has_focus || fail "the other program lost the keyboard focus again"
dimmed || fail "the modulation editor closed when another program took the keyboard focus"
read -r _ close_x close_y <<< "$(probe modulation-editor-unfocused | grep '^close')"
kill "$other"
[ -n "$close_x" ] || fail "the box is not on the screen"
screen_click "$close_x" "$close_y"
park_pointer > /dev/null
wait_while 10 dimmed || fail "the \"x\" button did not close the modulation editor"

# 3. A click outside the box closes it.
open_editor "third"
design_click 1300 500
park_pointer > /dev/null
wait_while 10 dimmed || fail "a click outside did not close the modulation editor"
screenshot modulation-editor-closed
note "passed"
