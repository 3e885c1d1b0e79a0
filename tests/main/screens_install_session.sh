#!/bin/sh
# One installation through the window, driven like a player would (run it inside xvfb-run):
# waits for the release to show, presses Install, picks the Minecraft Launcher, presses
# Install here, waits for the success screen and presses Close. Prints key=value lines.
#   screens_install_session.sh INSTALLER [installer arguments...]
set -u
installer=$1
shift

# The colour of one pixel of the window, as RRGGBB.
pixel() {
    import -window "$window" -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1
}

# Waits up to $1 seconds for a command to succeed (a guard against hangs, generous).
wait_for() {
    deadline=$(($(date +%s) + $1))
    shift
    while ! "$@"; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

click() {
    xdotool mousemove --window "$window" "$1" "$2"
    xdotool click 1
}

"$installer" "$@" &
pid=$!
window=$(timeout 60 xdotool search --sync --name "ZARNITH Installer" | head -n 1)
echo "window=$window"
[ -n "$window" ] || { kill "$pid"; exit 0; }

# The Install button turns copper once the release list has been read.
install_ready() { [ "$(pixel 376 550)" = "B97B4B" ]; }
wait_for 120 install_ready && echo "release=shown" || echo "install_pixel=$(pixel 376 550)"
click 500 550
# The chooser's first card (border stone light until picked): the Minecraft Launcher.
chooser_shown() { [ "$(pixel 40 202)" = "3D3938" ]; }
wait_for 30 chooser_shown && echo "chooser=shown"
click 200 202
install_here_ready() { [ "$(pixel 952 558)" = "B97B4B" ]; }
wait_for 30 install_here_ready && echo "chosen=minecraft"
click 940 558

# The success screen's Close button: a tall copper run in the text column.
close_at() {
    import -window "$window" -depth 8 -crop 1x640+58+0 txt:- 2>/dev/null |
        awk -F'[,:]' '/#B97B4B/ { n++; sum += $2 } END { if (n >= 30) print int(sum / n) }'
}
close_shown() { y=$(close_at); [ -n "$y" ]; }
if wait_for 180 close_shown; then
    echo "done=shown"
    click 70 "$(close_at)"
fi

wait_for 30 sh -c "! kill -0 $pid 2>/dev/null"
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "exit=still-running"
else
    wait "$pid"
    echo "exit=$?"
fi
