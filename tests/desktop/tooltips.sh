#!/usr/bin/env bash
# Tooltips never cover what the user is working on: a tip does not show over an open drop-down
# list or a file dialog, it goes when a mouse button is pressed over its control and does not come
# back while the mouse stays there (the visualiser's long help included, while its gestures are
# used), and it comes back once the mouse has left the control.
source "$(dirname "$0")/desktop.sh"

desktop_start
program_start '<Settings parameterArtEnabled="0"/>'

# Design points: the pitch shifter's algorithm list, the header's "undo", "redo" and "save", the
# left half of the visualiser, and a spot of the Pre tab with no control.
list_x=603
list_y=370
undo_x=390
undo_y=44
redo_x=453
redo_y=44
save_x=531
save_y=21
scope_x=350
scope_y=862
free_x=1100
free_y=560

# The program's tooltip windows (its only top-level windows without a title; a list is titled
# "menu", a dialog by its title), and its open drop-down list, one id per line.
# A tip has no timeout of its own: it stays until the mouse moves or a button is pressed, so the
# waits below for a tip to go can be generous without hiding a tip that stays.
tip_windows() { xwininfo -root -children 2>/dev/null | awk '/\(has no name\): \("vellicor2" "vellicor2"\)/ { print $1 }'; }
list_window() { xwininfo -root -children 2>/dev/null | awk '/"menu": \("vellicor2" "vellicor2"\)/ { print $1 }' | grep .; }
tips_are() { [ "$(tip_windows | grep -c . || true)" -eq "$1" ]; }

design_move() {
    local x y
    read -r x y <<< "$(design_point "$1" "$2")"
    xdotool mousemove "$x" "$y"
}

# Fails when a tooltip shows at any moment of the next $1 seconds.
no_tip_for() {
    local tenths
    tenths=$(awk -v s="$1" 'BEGIN { printf "%d", s * 10 }')
    for _ in $(seq 1 "$tenths"); do
        tips_are 0 || return 1
        sleep 0.1
    done
}

tip_appears() {
    wait_until 15 tips_are 1 || fail "no tooltip appeared over $1"
}

# A part of the screen, "x y width height", saved as a picture in the scenario's folder.
picture() {
    local x y w h
    read -r x y w h <<< "$2"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$DESKTOP_HOME/$1.png"
}

same_picture() {
    [ "$(compare -metric AE "$DESKTOP_HOME/$1.png" "$DESKTOP_HOME/$2.png" null: 2>&1)" = "0" ]
}

# 1. A drop-down list: its tip shows while the mouse rests on it, and goes when the list opens,
# from the screen too (the part of the tip's place beside the list shows the editor again).
design_move "$list_x" "$list_y"
tip_appears "the pitch shifter's algorithm list"
tip=$(tip_windows)
read -r tx ty tw th <<< "$(window_rect "$tip")"
screenshot tooltip-over-a-list
design_click "$list_x" "$list_y"
wait_until 15 list_window > /dev/null || fail "the list did not open"
wait_until 5 tips_are 0 || fail "the tooltip stayed over the open list"
no_tip_for 1.5 || fail "a tooltip showed over the open list"
screenshot list-open-without-tooltip
read -r lx ly lw lh <<< "$(window_rect "$(list_window)")"
beside=$((lx + lw + 2))
[ $((tx + tw - beside)) -gt 20 ] || fail "the tooltip's place is not beside the list (tip ${tw}x${th}+${tx}+${ty}, list ${lw}x${lh}+${lx}+${ly})"
picture tip-place-list-open "$beside $ty $((tx + tw - beside)) $th"
xdotool key Escape
wait_while 15 list_window > /dev/null || fail "Escape did not close the list"
design_move "$free_x" "$free_y"
# Once the list has gone the editor repaints what it covered, in its own time on a busy machine;
# pixels of the tip left behind would stay for good.
tip_place_shows_the_editor() {
    picture tip-place-list-closed "$beside $ty $((tx + tw - beside)) $th"
    same_picture tip-place-list-open tip-place-list-closed
}
wait_until 10 tip_place_shows_the_editor || fail "the tooltip's pixels stayed on the screen beside the open list"

# 2. A press over a control hides its tip; the tip stays away while the mouse stays on the control,
# and comes back after the mouse has left it.
design_move "$undo_x" "$undo_y"
tip_appears "\"undo\""
xdotool mousedown 1
wait_until 5 tips_are 0 || fail "pressing \"undo\" left its tooltip showing"
no_tip_for 1.2 || fail "a tooltip showed while the button was held"
xdotool mouseup 1
no_tip_for 1.5 || fail "the tooltip came back over the pressed button"
screenshot pressed-button-without-tooltip
# The mouse leaves for "redo": once its tip shows the program has seen the mouse leave "undo"
# (a pause alone may pass unseen by a busy program), then for a spot without a tip, and back.
design_move "$redo_x" "$redo_y"
tip_appears "\"redo\""
design_move "$free_x" "$free_y"
wait_until 15 tips_are 0 || fail "the tooltip of \"redo\" stayed after the mouse had left it"
design_move "$undo_x" "$undo_y"
tip_appears "\"undo\" after the mouse had left it"

# 3. The visualiser's eight-line help goes with the first gesture and stays away while the
# gestures go on over the display.
design_move "$scope_x" "$scope_y"
tip_appears "the visualiser"
screenshot visualiser-help
read -r sx sy <<< "$(design_point "$scope_x" "$scope_y")"
xdotool click 3   # right click: the next display mode
wait_until 5 tips_are 0 || fail "a right click on the visualiser left its help showing"
xdotool mousemove $((sx + 30)) "$sy"
sleep 0.2
xdotool mousemove $((sx + 60)) $((sy + 5))
no_tip_for 1.5 || fail "the visualiser's help came back while its gestures were used"
screenshot visualiser-gesture-without-help

# 4. A file dialog: the tip of "save" goes with the click, and none shows over the dialog, also
# with the mouse resting on the dialog's own buttons.
design_move "$save_x" "$save_y"
tip_appears "\"save\""
design_click "$save_x" "$save_y"
dialog_window() { xdotool search --onlyvisible --name '^Save Preset$' 2>/dev/null | head -n 1 | grep .; }
wait_until 15 dialog_window > /dev/null || fail "\"save\" opened no dialog"
dialog=$(dialog_window)
wait_until_still "$dialog"
read -r dx dy dw dh <<< "$(window_rect "$dialog")"
for spot in "$((dx + dw - 45)) $((dy + 62))" "$((dx + 70)) $((dy + dh - 24))" "$((dx + dw / 2)) $((dy + dh / 2))"; do
    read -r px py <<< "$spot"
    xdotool mousemove "$px" "$py"
    no_tip_for 1.2 || fail "a tooltip showed over the file dialog (mouse at $px,$py)"
done
screenshot file-dialog-without-tooltip
screen_click $((dx + dw - 140)) $((dy + dh - 24))   # "Cancel"
wait_while 15 dialog_window > /dev/null || fail "\"Cancel\" did not close the dialog"
note "passed"
