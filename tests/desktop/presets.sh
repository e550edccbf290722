#!/usr/bin/env bash
# A preset saved under a bare name is listed by the load dialog and loads: turn a knob, "save",
# type "p1" into the dialog's name field, Return; the file on disk ends in ".vellicor2preset" (and
# no file "p1" or "Documents" appears in the home folder, which has no documents folder); put the
# knob back to its default, "load": the dialog lists the preset, opening it loads it and the knob
# turns back. The dialogs are the framework's own (neither zenity nor kdialog is installed).
source "$(dirname "$0")/desktop.sh"

desktop_start
program_start '<Settings parameterArtEnabled="0"/>'

# The pre compressor's threshold knob on the Pre tab, and the header's "save" and "load".
knob_x=191
knob_y=320
save_x=531
load_x=596
buttons_y=21

[ ! -e "$DESKTOP_HOME/Documents" ] || fail "the fresh home folder has a documents folder"

# The knob as it looks now, as "x y width height" on the screen.
knob_area() {
    local x0 y0 x1 y1
    read -r x0 y0 <<< "$(design_point $((knob_x - 32)) $((knob_y - 32)))"
    read -r x1 y1 <<< "$(design_point $((knob_x + 32)) $((knob_y + 32)))"
    echo "$x0 $y0 $((x1 - x0)) $((y1 - y0))"
}

# A picture of the knob with the mouse parked where no control (and no tooltip) is.
knob_picture() {
    local x y w h
    design_click_free_spot
    sleep 1
    read -r x y w h <<< "$(knob_area)"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$DESKTOP_OUTPUT/$DESKTOP_NAME-knob-$1.png"
}

design_click_free_spot() {
    local x y
    read -r x y <<< "$(design_point 1100 560)"
    xdotool mousemove "$x" "$y"
}

# The number of pixels that differ between two knob pictures.
difference() {
    local count
    count=$(compare -metric AE -fuzz 10% "$DESKTOP_OUTPUT/$DESKTOP_NAME-knob-$1.png" "$DESKTOP_OUTPUT/$DESKTOP_NAME-knob-$2.png" \
                    null: 2>&1 || true)   # compare exits 1 when the pictures differ
    awk -v c="$count" 'BEGIN { printf "%d", c }'
}

dialog_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }

# Turn the knob down (its default is near the top of its range): drag it downwards.
read -r kx ky <<< "$(design_point "$knob_x" "$knob_y")"
xdotool mousemove "$kx" "$ky"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove "$kx" $((ky + 10 * step)); sleep 0.05; done
xdotool mouseup 1
knob_picture turned

# Save under a bare name.
design_click "$save_x" "$buttons_y"
wait_until 15 dialog_window "Save Preset" > /dev/null || fail "\"save\" opened no dialog"
dialog=$(dialog_window "Save Preset")
wait_until_still "$dialog"
screenshot save-dialog
read -r dx dy dw dh <<< "$(window_rect "$dialog")"
# The name field runs along the dialog's bottom, above its buttons; it holds a proposed name,
# selected as the field takes the focus, so typing replaces it.
screen_click $((dx + dw / 2)) $((dy + dh - 63))
sleep 0.3
xdotool type --delay 40 p1
sleep 0.3
screenshot save-dialog-bare-name
xdotool key Return
wait_until 15 test -f "$DESKTOP_HOME/p1.vellicor2preset" || {
    ls -la "$DESKTOP_HOME" >&2
    fail "saving \"p1\" wrote no p1.vellicor2preset"
}
[ ! -e "$DESKTOP_HOME/p1" ] || fail "a file named \"p1\" was written"
[ ! -e "$DESKTOP_HOME/Documents" ] || fail "a file or folder named \"Documents\" appeared"
note "saved $(ls "$DESKTOP_HOME" | grep vellicor2preset | tr '\n' ' ')"

# The knob back to its default (double click), then load the preset.
read -r kx ky <<< "$(design_point "$knob_x" "$knob_y")"
xdotool mousemove "$kx" "$ky" click --repeat 2 --delay 80 1
knob_picture default
moved=$(difference turned default)
[ "$moved" -gt 100 ] || fail "the double click did not put the knob back to its default ($moved pixels differ)"

design_click "$load_x" "$buttons_y"
wait_until 15 dialog_window "Load Preset" > /dev/null || fail "\"load\" opened no dialog"
dialog=$(dialog_window "Load Preset")
wait_until_still "$dialog"
sleep 1   # the folder is listed by the dialog's own thread
screenshot load-dialog-lists-the-preset
read -r dx dy dw dh <<< "$(window_rect "$dialog")"
# The only preset in the folder is the list's first row: pick it, then "Open" at the bottom right.
screen_click $((dx + 80)) $((dy + 94))
sleep 0.3
screen_click $((dx + dw - 56)) $((dy + dh - 24))
wait_while 15 dialog_window "Load Preset" > /dev/null || fail "opening the listed preset did not close the dialog"
knob_picture loaded
screenshot preset-loaded
back=$(difference turned loaded)
note "knob pictures: $moved pixels differ between the turned and the default knob, $back after loading"
[ $((back * 10)) -lt "$moved" ] || fail "the loaded preset did not bring the knob back to where it was saved"
note "passed"
