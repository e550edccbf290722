#!/usr/bin/env bash
# The theme editor window, opened by its hidden gesture, lies inside the screen's usable area with
# its frame; its rows scroll, its buttons work ("Store" writes the default theme file) and its
# close button closes it.
source "$(dirname "$0")/desktop.sh"

desktop_start
program_start

theme_window() { xdotool search --onlyvisible --name '^Theme Editor$' 2>/dev/null | head -n 1 | grep .; }

# The hidden gesture: a double click with the right button, Ctrl and Alt held, on the 16 x 16
# spot at design point (1145, 18).
read -r x y <<< "$(design_point 1153 26)"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool keydown ctrl keydown alt click --repeat 2 --delay 80 3 keyup alt keyup ctrl
wait_until 15 theme_window > /dev/null || fail "the hidden gesture opened no theme editor"
window=$(theme_window)
wait_until_still "$window"
sleep 2.5   # the window is fitted again once the window manager has framed it
wait_until_still "$window"
expect_window_inside "$window" "the theme editor window"
screenshot theme-editor-open

# The rows scroll: the wheel over them shows other rows.
read -r wx wy ww wh <<< "$(window_rect "$window")"
rows="$((ww - 60))x200+$((wx + 20))+$((wy + 60))"
import -window root -crop "$rows" "$DESKTOP_HOME/rows-before.png"
xdotool mousemove $((wx + ww / 2)) $((wy + 160))
sleep 0.2
xdotool click --repeat 10 --delay 60 5
sleep 0.5
import -window root -crop "$rows" "$DESKTOP_HOME/rows-after.png"
changed=$(compare -metric AE "$DESKTOP_HOME/rows-before.png" "$DESKTOP_HOME/rows-after.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "the wheel did not scroll the rows (pixels changed: $changed)"
screenshot theme-editor-scrolled

# The button row: "Store", the first of eight along the bottom, 10 pixels in from the edges.
theme_file="$DESKTOP_HOME/.config/brevant olsker/vellicor2.thm"
rm -f "$theme_file"
screen_click $((wx + 10 + (ww - 20 - 28) / 16)) $((wy + wh - 25))
wait_until 15 test -f "$theme_file" || fail "\"Store\" wrote no theme file"

# The close button, at the right end of the title bar (the window manager's, or the framework's
# own where none runs).
read -r fx fy fw _ <<< "$(framed_rect "$window")"
screen_click $((fx + fw - 12)) $((fy + 10))
wait_while 15 theme_window > /dev/null || fail "the close button did not close the theme editor"
program_running || fail "the program ended"
note "passed"
