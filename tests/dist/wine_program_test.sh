#!/usr/bin/env bash
# The Windows program under Wine next to the Linux program built from the same sources:
# --version and --help print the same text and exit 0, a wrong option exits 2, and the screenshot
# of every screen has the same pixels. Rows that show a path (which is spelt differently on the two
# systems) are left out of the comparison; they are found, not listed: they are the rows in which
# two Linux screenshots with different home folders differ, widened by a few pixels for the glyphs
# only one spelling has (the drive's colon, backslashes).
#   wine_program_test.sh <Linux program> <Windows program>
# Runs in the Wine prefix of $WINEPREFIX (tools/windows_tests.sh makes one); Wine is
# /usr/lib/wine/wine64 unless $ZARNITH_WINE names another.
set -uo pipefail
linux=$1
windows=$2
wine=${ZARNITH_WINE:-/usr/lib/wine/wine64}
screens=(install notes options choose installing done failed)

status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-wine-test-XXXXXX")
# The second home differs from the first at its start and its end, which a shortened path keeps.
other=$(mktemp -d "${TMPDIR:-/tmp}/ZZ-another-place-XXXXXX")
trap 'rm -rf "$work" "$other"' EXIT
home_a="$work/home-a"
home_b="$other/a-much-longer-home-folder-name/second-home"
mkdir -p "$home_a" "$home_b" "$work/shots" "$work/runtime"
# Each home has the Minecraft Launcher where each system keeps it, so that screens show its folder.
for home in "$home_a" "$home_b"; do
  for place in .minecraft AppData/Roaming/.minecraft; do
    mkdir -p "$home/$place"
    echo '{"profiles": {}}' >"$home/$place/launcher_profiles.json"
  done
done

# Linux runs see no user state; Windows runs get the prefix's user, like a new account.
on_linux() { # home, arguments...
  local home=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" "$linux" "$@"
}
on_windows() {
  "$wine" "$windows" "$@"
}
# Windows ends lines with CR LF on the console and in pipes.
no_cr() { tr -d '\r'; }

# --version and --help.
linux_version=$(on_linux "$home_a" --version)
windows_version=$(on_windows --version | no_cr; exit "${PIPESTATUS[0]}")
windows_version_exit=$?
[ "$windows_version_exit" = 0 ] || fail "--version exited $windows_version_exit"
[ -n "$linux_version" ] && [ "$windows_version" = "$linux_version" ] \
  || fail "--version printed '$windows_version', the Linux program '$linux_version'"

on_linux "$home_a" --help >"$work/help-linux"
on_windows --help | no_cr >"$work/help-windows"
windows_help_exit=${PIPESTATUS[0]}
[ "$windows_help_exit" = 0 ] || fail "--help exited $windows_help_exit"
# The one difference: how an interruption ends the program (a signal, or Windows' Ctrl+C code).
# An entry and the lines that continue it, left out.
without_entry() { awk -v start="$1" -v more="$2" '$0 ~ start { skip = 1; next } skip && $0 ~ more { next } { skip = 0; print }' "$3"; }
grep -q -- '^  -1073741510  Ctrl+C, Ctrl+Break or closing the console' "$work/help-windows" \
  || fail "--help does not give the Windows exit code of Ctrl+C"
diff <(without_entry '^  130, 143  ' '^            ' "$work/help-linux") \
  <(without_entry '^  -1073741510  ' '^               ' "$work/help-windows") >"$work/help.diff" \
  || { fail "--help differs from the Linux program's beyond the interruption's exit code:"; cat "$work/help.diff"; }

on_windows --no-such-option >/dev/null 2>"$work/wrong-option.err"
wrong_exit=$?
[ "$wrong_exit" = 2 ] || fail "a wrong option exited $wrong_exit"
grep -q -- '--no-such-option' "$work/wrong-option.err" || fail "a wrong option was not named: $(no_cr <"$work/wrong-option.err")"

# Ctrl+C during a headless installation: Wine turns SIGINT into the console's Ctrl+C event. The
# release list's server accepts and never answers, so the run is waiting when the key comes; it
# must say it cancelled, leave the folder alone and end with Windows' Ctrl+C code (0xC000013A, of
# which a Linux parent sees the low byte, 0x3A).
/usr/bin/python3 -c '
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
held = []
while True:
    held.append(listener.accept()[0])
    open(sys.argv[1], "a").write("connected\n")
' "$work/silent.connections" >"$work/silent.port" &
silent_pid=$!
for _ in $(seq 100); do [ -s "$work/silent.port" ] && break; sleep 0.1; done
mkdir -p "$work/cancelled"
"$wine" "$windows" --install-to folder --folder "Z:$(tr '/' '\\' <<<"$work/cancelled")" \
  --manifest-url "http://127.0.0.1:$(cat "$work/silent.port")/v1/downloads.json" >"$work/cancel.out" 2>"$work/cancel.err" &
runner=$!
# The request is open once the server holds a connection; the run is then waiting for the answer.
for _ in $(seq 300); do [ -s "$work/silent.connections" ] && break; sleep 0.1; done
kill -INT "$runner"
# A run that ignores the key is ended after a minute, and the test fails.
for _ in $(seq 600); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$runner" 2>/dev/null && fail "Ctrl+C did not end the headless run"
wait "$runner"
cancel_exit=$?
kill "$silent_pid" 2>/dev/null
wait "$silent_pid" 2>/dev/null
[ "$cancel_exit" = $((0xC000013A & 0xff)) ] || fail "Ctrl+C ended the headless run with $cancel_exit: $(no_cr <"$work/cancel.err")"
grep -q '^Failed: Installation cancelled' <(no_cr <"$work/cancel.err") \
  || fail "Ctrl+C: no cancellation line: $(no_cr <"$work/cancel.err")"
[ -z "$(ls -A "$work/cancelled")" ] || fail "Ctrl+C: the folder holds $(ls -A "$work/cancelled")"
echo "checked: --version ($windows_version), --help, a wrong option (2), Ctrl+C while waiting ($cancel_exit)"

# Screenshots: Windows paths are given as Windows sees them (Z: is the Linux root under Wine).
windows_home="Z:$(tr '/' '\\' <<<"$home_a")"
for screen in "${screens[@]}"; do
  on_linux "$home_a" --screenshot "$work/shots/$screen-linux-a.png" --screen "$screen" --expect "$screen" \
    --home "$home_a" 2>>"$work/linux.log" || fail "the Linux $screen screenshot failed"
  on_linux "$home_b" --screenshot "$work/shots/$screen-linux-b.png" --screen "$screen" --expect "$screen" \
    --home "$home_b" 2>>"$work/linux.log" || fail "the second Linux $screen screenshot failed"
  on_windows --screenshot "Z:$(tr '/' '\\' <<<"$work/shots/$screen-windows.png")" --screen "$screen" \
    --expect "$screen" --home "$windows_home" 2>>"$work/windows.log"
  code=$?
  [ "$code" = 0 ] || fail "the Windows $screen screenshot exited $code: $(no_cr <"$work/windows.log" | tail -n 3)"
done

/usr/bin/python3 - "$work/shots" "${screens[@]}" <<'PY' || status=1
import sys
from PIL import Image

folder, screens = sys.argv[1], sys.argv[2:]
# Pixels above and below a path's rows that a glyph of the other system's spelling may reach.
GLYPH_SLACK = 4

def rows_differing(a, b):
    # Raw bytes, row by row: every channel counts.
    stride = a.size[0] * 4
    first, second = a.tobytes(), b.tobytes()
    return {y for y in range(a.size[1]) if first[y * stride:(y + 1) * stride] != second[y * stride:(y + 1) * stride]}

failed = False
for screen in screens:
    try:
        linux = Image.open(f"{folder}/{screen}-linux-a.png").convert("RGBA")
        other_home = Image.open(f"{folder}/{screen}-linux-b.png").convert("RGBA")
        windows = Image.open(f"{folder}/{screen}-windows.png").convert("RGBA")
    except OSError as error:
        print(f"FAIL: {screen}: {error}")
        failed = True
        continue
    if windows.size != linux.size:
        print(f"FAIL: {screen}: the Windows screenshot is {windows.size}, the Linux one {linux.size}")
        failed = True
        continue
    path_rows = {y + d for y in rows_differing(linux, other_home) for d in range(-GLYPH_SLACK, GLYPH_SLACK + 1)}
    # A mask over most of the screen would hide any difference: paths take a line or two.
    if len(path_rows) > linux.size[1] // 4:
        print(f"FAIL: {screen}: {len(path_rows)} of {linux.size[1]} rows change with the home folder")
        failed = True
        continue
    differing = rows_differing(linux, windows) - path_rows
    shown = f"{len(path_rows)} rows showing paths left out" if path_rows else "all rows compared"
    if differing:
        print(f"FAIL: {screen}: {len(differing)} rows differ from the Linux screenshot "
              f"(first at y={min(differing)}; {shown})")
        failed = True
    else:
        print(f"same pixels: {screen} ({shown})")
sys.exit(1 if failed else 0)
PY

if [ "$status" != 0 ]; then
  echo "--- Windows program's messages"
  no_cr <"$work/windows.log" | tail -n 20
fi
exit $status
