#!/bin/sh
# One windowed session under an X server (run it inside xvfb-run): starts the installer,
# waits for its window, measures CPU time and memory while it sits idle, asks the window to
# close the way a window manager does, and reports what happened as key=value lines.
#   windowed_session.sh INSTALLER IDLE_SECONDS [installer arguments...]
set -u
installer=$1
idle=$2
shift 2

# Sends WM_DELETE_WINDOW, what a window manager sends when the user clicks the close box.
close_window() {
    python3 - "$1" <<'PY'
import ctypes, ctypes.util, sys

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
}

cpu_ticks() {
    # utime + stime of the process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

start=$(date +%s.%N)
"$installer" "$@" &
pid=$!

window=$(timeout 120 xdotool search --sync --onlyvisible --name '^ZARNITH Installer$' | head -n 1)
if [ -z "$window" ]; then
    echo "window="
    kill "$pid" 2>/dev/null
    wait "$pid"
    exit 0
fi
shown=$(date +%s.%N)
echo "window=$window"
echo "title=$(xdotool getwindowname "$window")"
echo "shown_after=$(awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.3f", b - a }')"

# Let start-up work (the release check, the first frames) settle before measuring.
sleep 2
before=$(cpu_ticks "$pid")
sleep "$idle"
after=$(cpu_ticks "$pid")
echo "idle_ticks=$((after - before))"
echo "ticks_per_second=$(getconf CLK_TCK)"
echo "idle_seconds=$idle"
echo "rss_kb=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")"
# Graphics driver libraries mapped into the process (OpenGL, EGL, Mesa's drivers).
echo "gl_libraries=$(grep -c -E '/(libGL|libGLX|libEGL)[^/]*\.so|_dri\.so' "/proc/$pid/maps")"

close_window "$window"
wait "$pid"
echo "exit=$?"
