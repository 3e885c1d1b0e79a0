#!/usr/bin/env python3
"""Start-up figures of two builds of the installer, measured side by side in one run.

Run through tools/bench_startup.sh, which starts it under xvfb-run. For each build:
- the screenshot run (--screenshot) of a few screens at scales 1 and 2: median wall time and
  median CPU time (user + system) of N runs, the builds taking turns;
- the windowed run under Xvfb, time from launch to the first frame on screen, measured from
  outside: launch until a top-level window named "ZARNITH Installer" is mapped and shows a
  painted (non-black) pixel, polled through libX11 every millisecond or so;
- for a build that has it, the program's own record of its first SDL_RenderPresent
  (ZARNITH_LOG_FIRST_FRAME=1), taken against the same launch time.
It also checks that both builds save every screen at scales 1 and 2 with the same decoded
pixels (PIL) and that the new build's files pass pngcheck.

Both builds run in a throw-away home that holds launchers, as a player's would: a Minecraft
Launcher folder with its profile list and a few versions, Prism Launcher with several instances
and a Modrinth App data folder with profiles, so that start-up work which grows with the
launchers found is part of the figures.
"""
import ctypes
import json
import os
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SCREENS = ["install", "notes", "options", "choose", "installing", "done", "failed"]
# Screens the "before" build may not have: saved by the new build and checked with pngcheck only.
NEW_SCREENS = ["manage"]
TIMED_SCREENS = ["install", "done"]
SCALES = ["1", "2"]
TITLE = b"ZARNITH Installer"


def fill_home(home):
    """Launcher folders with the files those launchers keep, in a fresh home."""
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    minecraft = os.path.join(home, ".minecraft")
    profiles = {"profiles": {f"p{i}": {"name": f"Profile {i}", "type": "custom", "lastVersionId": f"1.21.{i}"}
                             for i in range(6)}, "settings": {}, "version": 3}
    write(os.path.join(minecraft, "launcher_profiles.json"), json.dumps(profiles))
    for i in range(6):
        write(os.path.join(minecraft, "versions", f"1.21.{i}", f"1.21.{i}.json"), "{}")
    write(os.path.join(minecraft, "mods", "placeholder.txt"), "")
    prism = os.path.join(home, ".local", "share", "PrismLauncher")
    write(os.path.join(prism, "prismlauncher.cfg"), "[General]\n")
    for i in range(8):
        instance = os.path.join(prism, "instances", f"Instance {i}")
        write(os.path.join(instance, "instance.cfg"), f"[General]\nname=Instance {i}\n")
        write(os.path.join(instance, "mmc-pack.json"), '{"components": [], "formatVersion": 1}')
        write(os.path.join(instance, "minecraft", "mods", "placeholder.txt"), "")
    modrinth = os.path.join(home, ".local", "share", "ModrinthApp")
    for i in range(4):
        write(os.path.join(modrinth, "profiles", f"Profile {i}", "mods", "placeholder.txt"), "")
    write(os.path.join(modrinth, "app.db"), "")


def environment(home):
    env = dict(os.environ)
    env["HOME"] = home
    env["XDG_RUNTIME_DIR"] = home
    env.pop("XDG_DATA_HOME", None)
    return env


def timed_run(argv, env):
    """Wall and CPU seconds of one run; the exit code must be 0."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"{argv} failed with {result.returncode}: {result.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8))]


class Display:
    """Just enough of libX11 to find the installer's window and read a few of its pixels."""
    IS_VIEWABLE = 2
    Z_PIXMAP = 2

    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self.handler)  # a window going away between two calls is not fatal
        self.x = x
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.dpy)

    def installer_window(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.dpy, children[i], ctypes.byref(name)) and name.value:
                if name.value == TITLE:
                    found = children[i]
                self.x.XFree(name)
        if children:
            self.x.XFree(children)
        return found

    def painted(self, window):
        """True when the window is viewable and a pixel near its middle is not black."""
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)):
            return False
        if attributes.map_state != self.IS_VIEWABLE or attributes.width < 4 or attributes.height < 4:
            return False
        image = self.x.XGetImage(self.dpy, window, attributes.width // 2, attributes.height // 2, 1, 1,
                                 0xFFFFFFFF, self.Z_PIXMAP)
        if not image:
            return False
        pixel = bytes(image.contents.data[i] for i in range(3))
        self.x.XFree(image.contents.data)
        self.x.XFree(image)
        return pixel != b"\0\0\0"


def first_frame(display, binary, env, log_first_frame):
    """Seconds from launch to a painted window (outside view), and the program's own figures."""
    env = dict(env)
    if log_first_frame:
        env["ZARNITH_LOG_FIRST_FRAME"] = "1"
    start = time.monotonic()
    process = subprocess.Popen([binary, "--manifest-url", "http://127.0.0.1:9/v1/downloads.json"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    outside = None
    while outside is None and time.monotonic() - start < 60:
        window = display.installer_window()
        if window and display.painted(window):
            outside = time.monotonic() - start
            break
        if process.poll() is not None:
            break
        time.sleep(0.001)
    time.sleep(0.2)  # let the program's own record reach its log
    process.send_signal(signal.SIGTERM)  # SDL turns it into a quit event: a normal end
    try:
        _, err = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
    if outside is None:
        sys.exit(f"{binary}: no painted window within 60 s: {err.decode(errors='replace')}")
    inside = since_start = None
    match = re.search(rb"First frame presented (-?[0-9.]+) s after the process started "
                      rb"\(monotonic clock ([0-9]+\.[0-9]+) s\)", err)
    if match:
        since_start = float(match.group(1))
        inside = float(match.group(2)) - start
    return outside, inside, since_start


def median_text(values):
    return f"{statistics.median(values):.3f}" if values else "-"


def main():
    baseline, candidate, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    builds = [("before", baseline), ("after", candidate)]
    work = tempfile.mkdtemp(prefix="zarnith-startup-")
    try:
        home = os.path.join(work, "home")
        fill_home(home)
        env = environment(home)

        print(f"{runs} runs each; the builds take turns. Load average at start: {os.getloadavg()[0]:.2f}")
        print()
        print("Screenshot run (median seconds)   before wall  before CPU   after wall   after CPU   after/before wall")
        for screen in TIMED_SCREENS:
            for scale in SCALES:
                figures = {name: ([], []) for name, _ in builds}
                for _ in range(runs):
                    for name, binary in builds:
                        wall, cpu = timed_run([binary, "--screenshot", os.path.join(work, f"{name}.png"),
                                               "--screen", screen, "--scale", scale], env)
                        figures[name][0].append(wall)
                        figures[name][1].append(cpu)
                b, a = figures["before"], figures["after"]
                ratio = statistics.median(a[0]) / statistics.median(b[0])
                print(f"  --screen {screen:<10} --scale {scale}   {median_text(b[0]):>11}  {median_text(b[1]):>10}"
                      f"  {median_text(a[0]):>11}  {median_text(a[1]):>10}   {ratio:.2f}")

        print()
        display = Display()
        outside = {name: [] for name, _ in builds}
        inside, since_start = [], []
        for _ in range(runs):
            for name, binary in builds:
                o, i, s = first_frame(display, binary, env, name == "after")
                outside[name].append(o)
                if name == "after" and i is not None:
                    inside.append(i)
                    since_start.append(s)
        print("Windowed run under Xvfb, launch to first frame (median seconds)")
        print(f"  outside view (window mapped and painted):  before {median_text(outside['before'])}"
              f"   after {median_text(outside['after'])}")
        print(f"  the program's own record of its first present (after only): {median_text(inside)} from launch,"
              f" {median_text(since_start)} by /proc/self/stat start time (10 ms ticks)")
        print(f"  all runs, outside view: before {[round(v, 3) for v in outside['before']]}")
        print(f"                          after  {[round(v, 3) for v in outside['after']]}")

        print()
        same, checked, failures = 0, 0, []
        for screen in SCREENS:
            for scale in SCALES:
                files = {}
                for name, binary in builds:
                    files[name] = os.path.join(work, f"{name}-{screen}-{scale}.png")
                    timed_run([binary, "--screenshot", files[name], "--screen", screen, "--scale", scale], env)
                from PIL import Image
                with Image.open(files["before"]) as b, Image.open(files["after"]) as a:
                    identical = b.size == a.size and b.convert("RGBA").tobytes() == a.convert("RGBA").tobytes()
                same += identical
                if not identical:
                    failures.append(f"{screen}@{scale}")
                check = subprocess.run(["pngcheck", "-q", files["after"]], capture_output=True)
                checked += check.returncode == 0
                if check.returncode != 0:
                    failures.append(f"pngcheck {screen}@{scale}: {check.stdout.decode()}")
                sizes = (os.path.getsize(files["before"]), os.path.getsize(files["after"]))
                print(f"  {screen:<10} scale {scale}: pixels {'identical' if identical else 'DIFFER'},"
                      f" file {sizes[0]} -> {sizes[1]} bytes")
        for screen in NEW_SCREENS:
            for scale in SCALES:
                path = os.path.join(work, f"after-{screen}-{scale}.png")
                timed_run([builds[-1][1], "--screenshot", path, "--screen", screen, "--scale", scale], env)
                check = subprocess.run(["pngcheck", "-q", path], capture_output=True)
                if check.returncode != 0:
                    failures.append(f"pngcheck {screen}@{scale}: {check.stdout.decode()}")
                print(f"  {screen:<10} scale {scale}: new screen, pngcheck {'passed' if check.returncode == 0 else 'FAILED'}")
        total = len(SCREENS) * len(SCALES)
        print(f"Pixels identical on {same} of {total} screen and scale pairs; pngcheck passed {checked} of {total}.")
        if failures:
            print("Failures: " + "; ".join(failures))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
