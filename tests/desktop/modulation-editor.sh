#!/usr/bin/env bash
# Ctrl + click on a knob opens its modulation editor in a call-out box; the box stays open until the
# user closes it: with Escape, and with a click outside it.
source "$(dirname "$0")/desktop.sh"

desktop_start
program_start

# The pre compressor's threshold knob on the Pre tab.
knob_x=191
knob_y=320

box_open() { other_windows | awk '$2 > 200 && $3 > 200' | grep -q .; }

design_click "$knob_x" "$knob_y" ctrl
wait_until 3 box_open || fail "Ctrl + click on a knob opened no modulation editor"
sleep 2
box_open || fail "the modulation editor closed by itself within two seconds"
screenshot modulation-editor-open

xdotool key Escape
wait_while 2 box_open || fail "Escape did not close the modulation editor"

design_click "$knob_x" "$knob_y" ctrl
wait_until 3 box_open || fail "a second Ctrl + click opened no modulation editor"
design_click 1300 500
wait_while 2 box_open || fail "a click outside did not close the modulation editor"
note "passed"
