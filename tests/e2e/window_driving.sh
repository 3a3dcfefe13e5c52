# shellcheck shell=bash
# Driving the window of a program started under reader-sim on an X server
# (the tests run under xvfb-run). Sourced by the end-to-end scripts.

# The window's buttons, at their positions in the window's client area.
readonly SET_PREFIX_X=$((290 + 12 + 30)) SET_PREFIX_Y=$((252 + 38 + 10))

# The processes started below a process, all generations.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# The upper-left corner of the window found last.
ox=0 oy=0

# Waits for the main window and sets ox and oy to its upper-left corner.
find_window() {
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "RFID Reader Config" | head -n 1)
    sleep 0.5
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "ox=" $4} /Absolute upper-left Y/ {print "oy=" $4}')"
}

# Clicks at a position in the window found last.
click() {
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
    sleep 0.3
}

# Ends the program Corvane started below the process $1 (reader-sim, or
# the program that started it), as closing the window would.
end_corvane_below() {
    local pid
    for pid in $(descendants "$1"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = corvane ] && kill -TERM "$pid"
    done
}

# Waits for the window, presses "Set Prefix", gives the reader time to
# answer, then ends the program started below the process $1.
press_set_prefix_and_close() {
    find_window
    click "$SET_PREFIX_X" "$SET_PREFIX_Y"
    sleep 1.2
    end_corvane_below "$1"
}
