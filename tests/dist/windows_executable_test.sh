#!/usr/bin/env bash
# The Windows release executable as a player's Windows 10 or 11 sees it, checked from its file:
# built by scripts/release with its checksum; it asks the loader only for DLLs that every Windows
# 10 and 11 has (no C++ runtime, winpthread or SDL DLL beside it); its header carries no link time;
# it is a console program (the console is given up on a double-click, see src/main/console.h);
# and its resources hold the manifest, the icon and the program's version.
#   windows_executable_test.sh <source root> <project version>
set -uo pipefail
root=$1
version=$2
objdump=x86_64-w64-mingw32-objdump
objcopy=x86_64-w64-mingw32-objcopy

status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-windows-exe-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

release=$("$root/scripts/release") || { echo "FAIL: scripts/release failed"; exit 1; }
exe=$(sed -n 's/^windows file: *//p' <<<"$release")
[ -f "$exe" ] || { echo "FAIL: scripts/release named no Windows file"; echo "$release"; exit 1; }
echo "$release" | grep '^windows'
[ "$(basename "$exe")" = "zarnith-installer-$version-windows-x86_64.exe" ] || fail "named $(basename "$exe")"
(cd "$(dirname "$exe")" && sha256sum -c --quiet "$(basename "$exe").sha256") || fail "the checksum file does not match"

"$objdump" -p "$exe" >"$work/headers" || { echo "FAIL: objdump cannot read $exe"; exit 1; }

# System DLLs only, compared without case as Windows compares them. The api-ms-win-crt sets are
# the Universal C runtime, part of Windows 10 and 11.
allowed='kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|imm32|winmm|version|setupapi|cfgmgr32|winhttp|bcrypt|msvcrt|ucrtbase|ws2_32|shlwapi|uuid|dwmapi|api-ms-win-crt-[a-z0-9-]+|api-ms-win-core-[a-z0-9-]+'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' "$work/headers" | tr '[:upper:]' '[:lower:]' | sort -u)
grep -qx 'kernel32.dll' <<<"$dlls" || fail "no KERNEL32.dll among the imports: $dlls"
while read -r dll; do
  [ -z "$dll" ] && continue
  grep -qxE "($allowed)\.dll" <<<"$dll" || fail "imports $dll, which Windows does not ship"
done <<<"$dlls"

grep -qE '^Time/Date[[:space:]]+(Thu Jan  1 00:00:00 1970|0+)$' "$work/headers" \
  || fail "the PE header carries a link time: $(grep '^Time/Date' "$work/headers")"
grep -qE '^Subsystem[[:space:]]+0+3[[:space:]]' "$work/headers" \
  || fail "not a console program: $(grep '^Subsystem' "$work/headers")"
grep -qE '^Magic[[:space:]]+020b' "$work/headers" || fail "not a 64-bit (PE32+) program"

# The resources, as bytes: the manifest is UTF-8 text, the version strings UTF-16.
"$objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc" 2>/dev/null || fail "no resource section"
/usr/bin/python3 - "$work/rsrc" "$version" <<'PY' || status=1
import sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]
def utf16(text):
    return text.encode("utf-16-le")
checks = {
    "the manifest's per-monitor DPI awareness": b"PerMonitorV2" in data,
    "the manifest's UTF-8 code page": b"<activeCodePage" in data and b">UTF-8</activeCodePage>" in data,
    "the manifest's Windows 10 and 11 entry": b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in data,
    "the manifest's user rights (asInvoker)": b'level="asInvoker"' in data,
    "the version resource's product name": utf16("ProductName") in data and utf16("ZARNITH Installer") in data,
    "the version resource's version " + version: utf16("ProductVersion") in data and utf16(version) in data,
    "an icon in PNG form": b"\x89PNG\r\n\x1a\n" in data,
}
failed = [name for name, ok in checks.items() if not ok]
for name in failed:
    print("FAIL: the resources lack " + name)
sys.exit(1 if failed else 0)
PY

exit $status
