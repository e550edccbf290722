#!/usr/bin/env bash
# The main window stays inside the screen's usable area, with whatever a window manager puts
# around it, resize corner included: at the first scale, at every scale chosen under "settings"
# (one whose window does not fit is reduced to the largest that does), and when the stored state
# brings a scale too large for the screen.
source "$(dirname "$0")/desktop.sh"

# Design points: the header's "settings" button, the settings panel's "UI Scale:" box (the panel is
# centred over the editor), and a point of the dimmed editor outside the panel.
settings_button=(658 21)
scale_box=(750 536)
outside_panel=(200 850)
choices=(50 75 100 125 150 200)

# The editor's width, and what the window adds around the editor with its frame ("width height":
# the height from the editor's width, so within a pixel).
editor_width() { read -r _ _ ew _ <<< "$(editor_geometry)"; echo "$ew"; }
chrome() {
    local _x _y fw fh ew eh
    read -r _x _y fw fh <<< "$(framed_rect "$MAIN_WINDOW")"
    read -r _ _ ew eh <<< "$(editor_geometry)"
    echo $((fw - ew)) $((fh - eh))
}

# Fails unless the window and the editor's resize corner lie inside the usable area.
expect_main_window_inside() {
    local ex ey ew eh ax ay aw ah
    expect_window_inside "$MAIN_WINDOW" "the main window $1"
    read -r ex ey ew eh <<< "$(editor_geometry)"
    read -r ax ay aw ah <<< "$(usable_area)"
    [ $((ex + ew)) -le $((ax + aw)) ] && [ $((ey + eh)) -le $((ay + ah)) ] \
        || fail "the resize corner of the editor $1 at $((ex + ew)),$((ey + eh)) is off the usable area"
}

# True when an editor at percent p, with the window's chrome around it, fits the usable area.
fits_at() {
    local p=$1 cw ch _x _y aw ah
    read -r cw ch <<< "$(chrome)"
    read -r _x _y aw ah <<< "$(usable_area)"
    [ $((1400 * p / 100 + cw)) -le "$aw" ] && [ $((930 * p / 100 + ch)) -le "$ah" ]
}

# True when the window, frame included, fills the usable area's width or height (within a few
# pixels): no larger scale would fit.
fills_area() {
    local _x _y fw fh _ax _ay aw ah
    read -r _x _y fw fh <<< "$(framed_rect "$MAIN_WINDOW")"
    read -r _ax _ay aw ah <<< "$(usable_area)"
    [ "$fw" -ge $((aw - 3)) ] || [ "$fh" -ge $((ah - 3)) ]
}

menu_window() { xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1 | grep .; }

# Chooses item i of "UI Scale:" with real clicks: "settings", the box, the item, and a click
# outside the panel to close it.
choose_scale() {
    local item=$1 menu mx my mw mh
    design_click "${settings_button[@]}"
    sleep 0.5
    design_click "${scale_box[@]}"
    wait_until 15 menu_window > /dev/null || fail "the UI Scale box opened no list"
    menu=$(menu_window)
    read -r mx my mw mh <<< "$(window_rect "$menu")"
    # Six items of equal height; the left part of each, clear of a tooltip at the right.
    screen_click $((mx + 20)) $((my + mh * (2 * item + 1) / 12))
    wait_while 15 menu_window > /dev/null || fail "the list of scales stayed open"
    sleep 1.2   # the window is checked against the screen once more after a second
    wait_until_still "$MAIN_WINDOW"
    design_click "${outside_panel[@]}"
    sleep 0.5
}

#---------------------------------------------------------------------------------------------------
desktop_start
program_start

# The first scale: inside, and the largest of the 5 % steps that fits with the real frame.
expect_main_window_inside "at the first scale"
first=$(( $(editor_width) * 100 / 1400 ))
if [ "$first" -lt 100 ] && fits_at $((first + 5)); then
    fail "the first scale ${first} % is not the largest that fits: $((first + 5)) % would"
fi
screenshot first-scale

# Every scale choice of the settings panel.
for i in "${!choices[@]}"; do
    p=${choices[$i]}
    choose_scale "$i"
    expect_main_window_inside "after choosing ${p} %"
    ew=$(editor_width)
    wanted=$((1400 * p / 100))
    if fits_at "$p"; then
        [ "$ew" -eq "$wanted" ] || fail "${p} % fits the screen but the editor is $ew wide, not $wanted"
    else
        [ "$ew" -lt "$wanted" ] || fail "${p} % does not fit the screen but the editor is $ew wide"
        fills_area || fail "${p} % was reduced to less than the largest scale that fits (editor $ew wide)"
    fi
    note "${p} %: editor $ew wide"
    screenshot "scale-${p}"
done

# The resize corner is in reach: dragging it in makes the window smaller.
read -r ex ey ew eh <<< "$(editor_geometry)"
xdotool mousemove $((ex + ew - 3)) $((ey + eh - 3))
sleep 0.3
xdotool mousedown 1 mousemove_relative --sync -- -60 -40 mouseup 1
wait_until_still "$MAIN_WINDOW"
[ "$(editor_width)" -lt "$ew" ] || fail "dragging the resize corner did not make the window smaller"
expect_main_window_inside "after dragging its corner"

# A stored scale too large for the screen is reduced to the largest that fits.
kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
program_start '<UIScale factor="2.0"/>'
expect_main_window_inside "opened with a stored scale of 200 %"
if ! fits_at 200; then
    fills_area || fail "a stored 200 % was reduced to less than the largest scale that fits"
fi
screenshot stored-scale-200
note "passed"
