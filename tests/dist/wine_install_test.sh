#!/usr/bin/env bash
# The Windows program under Wine installing headless into all five destinations and a dedicated
# server's folder, laid out in the Wine prefix's user profile folder as on a player's Windows,
# against the project's loopback release server; then killed outright in the middle of a slow
# download and at moments spread over whole installations. Afterwards every launcher file that
# was there is whole and unchanged (or, once the run got that far, the launcher's list holds the
# new installation beside all the old ones), and nothing half written carries a final name.
#   wine_install_test.sh <Windows program> [stand-in program]
# With the stand-in (tests/launchers' launchers_stand_in.exe), a server's start.bat is started for
# real with it as java.exe.
# Runs in the Wine prefix of $WINEPREFIX (tools/windows_tests.sh makes one) and changes its user
# profile folder; Wine is /usr/lib/wine/wine64 unless $ZARNITH_WINE names another.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
windows=$1
stand_in=${2:-}
wine=${ZARNITH_WINE:-/usr/lib/wine/wine64}
fixtures=$root/tests/data/destinations
jar_name=zarnith-1.0.3.jar
version_id=fabric-loader-0.17.3-1.21.11

status=0
fail() { echo "FAIL: $*"; status=1; }
no_cr() { tr -d '\r'; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-wine-install-XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix's user: the one folder of drive_c/users besides Public.
profile=
for folder in "$WINEPREFIX"/drive_c/users/*; do
  [ "$(basename "$folder")" != Public ] && [ -d "$folder/AppData" ] && profile=$folder
done
[ -n "$profile" ] || { echo "FAIL: no user profile folder in $WINEPREFIX"; exit 1; }
user=$(basename "$profile")
windows_profile="C:\\users\\$user"
# Wine links Desktop, Documents and Downloads to the Linux home; a player's are folders of their own.
for name in Desktop Documents Downloads; do
  [ -L "$profile/$name" ] && rm "$profile/$name"
  mkdir -p "$profile/$name"
done
roaming=$profile/AppData/Roaming

# Starts a release server with the given options; sets `origin` and `served_sha256`.
start_server() { # name options...
  local name=$1
  shift
  /usr/bin/python3 "$root/tools/release_server.py" "$@" >"$work/$name.out" 2>"$work/$name.log" &
  servers+=($!)
  for _ in $(seq 200); do grep -q '^artifact: ' "$work/$name.out" 2>/dev/null && break; sleep 0.05; done
  origin=$(sed -n 's/^release-server //p' "$work/$name.out")
  served_sha256=$(sed -n 's/^artifact: .*sha256 \([0-9a-f]*\))$/\1/p' "$work/$name.out")
  [ -n "$origin" ] && [ -n "$served_sha256" ] || { echo "FAIL: the release server did not start: $(cat "$work/$name.log")"; exit 1; }
}

# Installs into a destination; the Windows folder is given as Windows names it.
install() { # origin destination folder
  ZARNITH_FABRIC_META_URL=$1 "$wine" "$windows" --install-to "$2" --folder "$3" \
    --home "$windows_profile" --manifest-url "$1/v1/downloads.json"
}

sha() { sha256sum "$1" | cut -d' ' -f1; }
# Every file below a folder with its SHA-256, sorted by name.
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0r sha256sum); }

# A jar of the earlier release: installing replaces a jar by the id in its fabric.mod.json.
old_jar() { # path
  python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(zipfile.ZipInfo("fabric.mod.json"), "{\"id\": \"zarnith\", \"version\": \"1.0.2\"}")' "$1"
}

# Lays out each launcher as it is before the installation.
lay_out() { # profile folder
  local at=$1
  rm -rf "$at/AppData/Roaming/.minecraft" "$at/AppData/Roaming/PrismLauncher" "$at/Desktop/jars" "$at"/Downloads/ZARNITH-* \
    "$at/Desktop/smp"
  mkdir -p "$at/AppData/Roaming" "$at/Downloads" "$at/Desktop/jars"
  cp -r "$fixtures/minecraft" "$at/AppData/Roaming/.minecraft"
  cp -r "$fixtures/prism" "$at/AppData/Roaming/PrismLauncher"
  # The earlier release, in the installation's own game folder and in the other folder.
  mkdir -p "$at/AppData/Roaming/.minecraft/zarnith/mods"
  old_jar "$at/AppData/Roaming/.minecraft/zarnith/mods/zarnith-1.0.2.jar"
  printf 'a world\n' >"$at/AppData/Roaming/.minecraft/zarnith/options.txt"
  old_jar "$at/Desktop/jars/zarnith-1.0.2.jar"
  printf 'another mod\n' >"$at/Desktop/jars/sodium.jar"
}

start_server fast
fast=$origin
fast_sha256=$served_sha256

# --- All five destinations ------------------------------------------------------------------------
lay_out "$profile"
snapshot "$profile" >"$work/before"
minecraft_win="$windows_profile\\AppData\\Roaming\\.minecraft"
declare -A folders=(
  [folder]="$windows_profile\\Desktop\\jars"
  [minecraft]="$minecraft_win"
  [prism]="$windows_profile\\AppData\\Roaming\\PrismLauncher"
  [modrinth]="$windows_profile\\Downloads"
  [curseforge]="$windows_profile\\Downloads"
)
for destination in folder minecraft prism modrinth curseforge; do
  install "$fast" "$destination" "${folders[$destination]}" >"$work/$destination.out" 2>"$work/$destination.err"
  code=$?
  [ "$code" = 0 ] || fail "$destination: exited $code: $(no_cr <"$work/$destination.err")"
  [ "$(no_cr <"$work/$destination.out" | head -n 1)" = "Installing ZARNITH 1.0.3 ($jar_name) into ${folders[$destination]}" ] \
    || fail "$destination: printed $(no_cr <"$work/$destination.out" | head -n 1)"
  no_cr <"$work/$destination.out" | grep -qx 'Installed\.' || fail "$destination: no 'Installed.': $(no_cr <"$work/$destination.out")"
done
# The first installation kept the checked jar in the download cache; the others took it from there.
[ "$(sha "$profile/AppData/Local/zarnith-installer/jars/$fast_sha256.jar" 2>/dev/null)" = "$fast_sha256" ] \
  || fail "the download cache holds no copy of the jar"
for destination in minecraft prism modrinth curseforge; do
  no_cr <"$work/$destination.out" | grep -qx '  done: Take ZARNITH 1.0.3 from the download cache' \
    || fail "$destination: the jar was not taken from the download cache: $(no_cr <"$work/$destination.out")"
done

# --- A dedicated server -----------------------------------------------------------------------------
# A vanilla server of the release's version with its world: set up as a Fabric server, the world
# and settings untouched, and start.bat started from another folder runs java in the server's.
server_dir=$profile/Desktop/smp
server_win="$windows_profile\\Desktop\\smp"
rm -rf "$server_dir"
mkdir -p "$server_dir/world"
printf 'level-name=world\r\nmotd=friends\r\n' >"$server_dir/server.properties"
printf 'a level\n' >"$server_dir/world/level.dat"
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("version.json", "{\"id\": \"1.21.11\"}")' \
  "$server_dir/server.jar"
snapshot "$server_dir" >"$work/server.before"
ZARNITH_FABRIC_META_URL=$fast "$wine" "$windows" --install-to server --folder "$server_win" --accept-eula \
  --manifest-url "$fast/v1/downloads.json" >"$work/server.out" 2>"$work/server.err"
code=$?
[ "$code" = 0 ] || fail "server: exited $code: $(no_cr <"$work/server.err")"
no_cr <"$work/server.out" | grep -q 'Java' || fail "server: no Java line: $(no_cr <"$work/server.out")"
[ "$(sha "$server_dir/mods/$jar_name")" = "$fast_sha256" ] || fail "server: mods/$jar_name is not the served jar"
for name in fabric-server-launch.jar start.bat start.sh; do
  [ -f "$server_dir/$name" ] || fail "server: no $name"
done
grep -q '^eula=true$' "$server_dir/eula.txt" || fail "server: eula.txt does not accept the EULA"
snapshot "$server_dir" | grep -E ' \./(server\.jar|server\.properties|world/level\.dat)$' >"$work/server.kept"
grep -E ' \./(server\.jar|server\.properties|world/level\.dat)$' "$work/server.before" | cmp -s - "$work/server.kept" \
  || fail "server: its world or settings changed"
if [ -n "$stand_in" ]; then
  mkdir -p "$work/jdk/bin"
  cp "$stand_in" "$work/jdk/bin/java.exe"
  record_win=$("$wine" winepath -w "$work/started.txt" 2>/dev/null | no_cr)
  jdk_win=$("$wine" winepath -w "$work/jdk" 2>/dev/null | no_cr)
  (cd "$work" && JAVA_HOME=$jdk_win ZARNITH_STAND_IN_RECORD=$record_win \
    "$wine" cmd /c "$server_win\\start.bat" --port 25570 >"$work/start.out" 2>&1) \
    || fail "server: start.bat failed: $(no_cr <"$work/start.out")"
  expected=$(printf '%s\n' "$server_win" -Xmx2G -jar fabric-server-launch.jar nogui --port 25570)
  [ "$(no_cr <"$work/started.txt" 2>/dev/null | tr 'A-Z' 'a-z')" = "$(printf '%s' "$expected" | tr 'A-Z' 'a-z')" ] \
    || fail "server: start.bat ran $(no_cr <"$work/started.txt" 2>/dev/null | tr '\n' ' ')"
  echo "checked: start.bat ran $(no_cr <"$work/started.txt" | tr '\n' ' ')"
fi
echo "checked: a dedicated server set up in $server_win, its world and settings unchanged"

# What each destination wrote, read by independent readers; the files that were there before
# are unchanged apart from those the installation replaces or merges into.
/usr/bin/python3 - "$profile" "$fast_sha256" "$minecraft_win" "$fixtures" "$work/before" <<'PY' || status=1
import hashlib, json, os, sys, zipfile

profile, served, minecraft_win, fixtures, before_file = sys.argv[1:]
failed = False
def fail(text):
    global failed
    print("FAIL: " + text)
    failed = True
def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()
def expect_jar(path):
    if not os.path.isfile(path):
        return fail(f"no jar at {path}")
    if sha(path) != served:
        fail(f"{path} is not the served jar")

roaming = os.path.join(profile, "AppData", "Roaming")
# The other folder: the new jar in place of the old, the other mod kept.
jars = os.path.join(profile, "Desktop", "jars")
expect_jar(os.path.join(jars, "zarnith-1.0.3.jar"))
if sorted(os.listdir(jars)) != [".zarnith-install.lock", "sodium.jar", "zarnith-1.0.3.jar"]:
    fail(f"the other folder holds {sorted(os.listdir(jars))}")

# The Minecraft Launcher: both lists parse and hold the new installation beside every old one.
minecraft = os.path.join(roaming, ".minecraft")
expect_jar(os.path.join(minecraft, "zarnith", "mods", "zarnith-1.0.3.jar"))
if os.path.exists(os.path.join(minecraft, "zarnith", "mods", "zarnith-1.0.2.jar")):
    fail("the earlier release stayed in the installation's mods folder")
for name in ("launcher_profiles.json", "launcher_profiles_microsoft_store.json"):
    try:
        after = json.load(open(os.path.join(minecraft, name), encoding="utf-8"))
    except ValueError as error:
        fail(f"{name} does not parse: {error}")
        continue
    original = json.load(open(os.path.join(fixtures, "minecraft", name), encoding="utf-8"))
    entry = after.get("profiles", {}).pop("zarnith", None)
    if not entry:
        fail(f"{name} has no ZARNITH installation")
        continue
    if entry.get("gameDir") != minecraft_win + "\\zarnith" or entry.get("lastVersionId") != "fabric-loader-0.17.3-1.21.11":
        fail(f"{name}: the installation reads {entry}")
    if after != original:
        fail(f"{name}: the other installations or settings changed")
    backup = os.path.join(minecraft, name + ".zarnith-backup")
    if name == "launcher_profiles.json" and sha(backup) != sha(os.path.join(fixtures, "minecraft", name)):
        fail(f"{backup} is not the list as it was")
version = os.path.join(minecraft, "versions", "fabric-loader-0.17.3-1.21.11", "fabric-loader-0.17.3-1.21.11.json")
if not os.path.isfile(version) or sha(version) != sha(os.path.join(fixtures, "fabric-meta", "profile-1.21.11-0.17.3.json")):
    fail("the Fabric Loader version profile is missing or differs from Fabric's answer")

# Prism Launcher: the instance with its components and the jar; the player's instance untouched.
prism = os.path.join(roaming, "PrismLauncher")
instance = os.path.join(prism, "instances", "ZARNITH")
expect_jar(os.path.join(instance, "minecraft", "mods", "zarnith-1.0.3.jar"))
try:
    pack = json.load(open(os.path.join(instance, "mmc-pack.json"), encoding="utf-8"))
    components = [[c["uid"], c["version"]] for c in pack["components"]]
    if components != [["net.minecraft", "1.21.11"], ["net.fabricmc.intermediary", "1.21.11"],
                      ["net.fabricmc.fabric-loader", "0.17.3"]]:
        fail(f"mmc-pack.json lists {components}")
except (OSError, ValueError, KeyError, TypeError) as error:
    fail(f"mmc-pack.json: {error}")
if "name=ZARNITH" not in open(os.path.join(instance, "instance.cfg"), encoding="utf-8").read().splitlines():
    fail("instance.cfg does not name the instance")

# The Modrinth and CurseForge packages: sound archives whose index parses, with the jar inside.
downloads = os.path.join(profile, "Downloads")
for package, index in (("ZARNITH-1.0.3.mrpack", "modrinth.index.json"),
                       ("ZARNITH-1.0.3-curseforge.zip", "manifest.json")):
    try:
        with zipfile.ZipFile(os.path.join(downloads, package)) as z:
            if z.testzip() is not None:
                fail(f"{package}: a member's CRC is wrong")
            if z.infolist()[0].filename != index:
                fail(f"{package} starts with {z.infolist()[0].filename}")
            json.loads(z.read(index))
            if hashlib.sha256(z.read("overrides/mods/zarnith-1.0.3.jar")).hexdigest() != served:
                fail(f"{package}: the jar inside is not the served one")
    except (OSError, ValueError, KeyError, zipfile.BadZipFile) as error:
        fail(f"{package}: {error}")

# Every file that was there before is byte for byte the same, but those the installation replaces.
changed = {"./AppData/Roaming/.minecraft/launcher_profiles.json",
           "./AppData/Roaming/.minecraft/launcher_profiles_microsoft_store.json",
           "./AppData/Roaming/.minecraft/zarnith/mods/zarnith-1.0.2.jar", "./Desktop/jars/zarnith-1.0.2.jar"}
for line in open(before_file):
    digest, name = line.rstrip("\n").split("  ", 1)
    if name in changed:
        continue
    path = os.path.join(profile, name)
    if not os.path.isfile(path) or sha(path) != digest:
        fail(f"{name} changed")
# No temporary of any run is left.
for top in ("AppData", "Desktop", "Downloads"):
    for folder, folders, files in os.walk(os.path.join(profile, top)):
        for name in files + folders:
            if name.endswith(".zarnith-tmp"):
                fail(f"a temporary is left: {os.path.join(folder, name)}")
sys.exit(1 if failed else 0)
PY
[ "$status" = 0 ] && echo "checked: installed into folder, minecraft, prism, modrinth and curseforge under $windows_profile"

# --- Killed in the middle ----------------------------------------------------------------------------
# A launcher folder of its own for the killed runs, laid out afresh each round.
killed=$WINEPREFIX/drive_c/users/zarnith-killed
killed_win='C:\users\zarnith-killed\AppData\Roaming\.minecraft'
fresh_launcher() {
  rm -rf "$killed"
  lay_out "$killed"
  snapshot "$killed" >"$work/killed-before"
}
# Starts an installation into the fresh launcher folder without waiting; `runner` is the Windows
# process itself (Wine runs it in the process it was started as), not a shell around it.
start_install() { # origin
  ZARNITH_FABRIC_META_URL=$1 "$wine" "$windows" --install-to minecraft --folder "$killed_win" \
    --home "$windows_profile" --manifest-url "$1/v1/downloads.json" >"$work/killed.out" 2>"$work/killed.err" &
  runner=$!
}
kill_runner() {
  kill -KILL "$runner" 2>/dev/null
  { wait "$runner"; } 2>/dev/null # without the shell's "Killed" line
  # Its files are closed once Wine's server has seen it go.
  ! kill -0 "$runner" 2>/dev/null || fail "the killed run $runner is still there"
}
# After a kill: each file that was there is unchanged, or, for the launcher's lists, holds the new
# installation beside every old one; a file under a final name is whole.
check_killed() { # round name
  /usr/bin/python3 - "$killed" "$fast_sha256" "$work/killed-before" "$fixtures" "$1" <<'PY'
import hashlib, json, os, sys

folder, served, before_file, fixtures, round_name = sys.argv[1:]
minecraft = os.path.join(folder, "AppData", "Roaming", ".minecraft")
failed = False
def fail(text):
    global failed
    print(f"FAIL: {round_name}: {text}")
    failed = True
def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()

lists = ("launcher_profiles.json", "launcher_profiles_microsoft_store.json")
merged = []
for line in open(before_file):
    digest, name = line.rstrip("\n").split("  ", 1)
    path = os.path.join(folder, name)
    base = os.path.basename(name)
    if base == "zarnith-1.0.2.jar" and not os.path.exists(path):
        continue  # replaced by the new release, which is checked below
    if not os.path.isfile(path):
        fail(f"{name} is gone")
    elif sha(path) != digest:
        if base not in lists:
            fail(f"{name} changed")
            continue
        try:
            after = json.load(open(path, encoding="utf-8"))
        except ValueError as error:
            fail(f"{name} is not whole: {error}")
            continue
        after.get("profiles", {}).pop("zarnith", None)
        if after != json.load(open(os.path.join(fixtures, "minecraft", base), encoding="utf-8")):
            fail(f"{name} lost or changed what was in it")
        merged.append(base)

jar = os.path.join(minecraft, "zarnith", "mods", "zarnith-1.0.3.jar")
if os.path.exists(jar) and sha(jar) != served:
    fail("a half-written jar carries the final name")
version = os.path.join(minecraft, "versions", "fabric-loader-0.17.3-1.21.11", "fabric-loader-0.17.3-1.21.11.json")
if os.path.exists(version) and sha(version) != sha(os.path.join(fixtures, "fabric-meta", "profile-1.21.11-0.17.3.json")):
    fail("a half-written version profile carries the final name")
backup = os.path.join(minecraft, "launcher_profiles.json.zarnith-backup")
if os.path.exists(backup) and sha(backup) != sha(os.path.join(fixtures, "minecraft", "launcher_profiles.json")):
    fail("the backup is not the list as it was")
old = os.path.exists(os.path.join(minecraft, "zarnith", "mods", "zarnith-1.0.2.jar"))
print(" ".join(["jar" if os.path.exists(jar) else "no-jar", "old-jar" if old else "no-old-jar"] + merged))
sys.exit(1 if failed else 0)
PY
}
# The next run removes what the killed one left and installs.
check_rerun() { # round name
  install "$fast" minecraft "$killed_win" >"$work/rerun.out" 2>"$work/rerun.err" \
    || fail "$1: the run after the kill failed: $(no_cr <"$work/rerun.err")"
  local left
  left=$(find "$killed" -name '*.zarnith-tmp')
  [ -z "$left" ] || fail "$1: the run after the kill left $left"
  [ "$(sha "$killed/AppData/Roaming/.minecraft/zarnith/mods/$jar_name")" = "$fast_sha256" ] \
    || fail "$1: the run after the kill did not install the jar"
}

# A download at 256 KiB/s: killed once the bytes flow into the run's temporary.
start_server slow --throttle 262144 --jar-size $((2 << 20))
slow=$origin
slow_sha256=$served_sha256
fresh_launcher
start_install "$slow"
mods=$killed/AppData/Roaming/.minecraft/zarnith/mods
temporary=
for _ in $(seq 600); do
  temporary=$(find "$mods" -name ".$jar_name.*.zarnith-tmp" -size +64k 2>/dev/null | head -n 1)
  [ -n "$temporary" ] && break
  sleep 0.1
done
if [ -z "$temporary" ]; then
  fail "mid-download: no temporary filled up: $(no_cr <"$work/killed.err")"
  kill_runner
else
  kill_runner
  partial=$(stat -c %s "$temporary")
  [ "$partial" -lt $((2 << 20)) ] || fail "mid-download: the download had finished ($partial bytes)"
  [ ! -e "$mods/$jar_name" ] || fail "mid-download: $jar_name is there"
  check_killed "mid-download" >"$work/round.out" || { status=1; cat "$work/round.out"; }
  grep -q '^no-jar old-jar$' "$work/round.out" || fail "mid-download: the launcher changed: $(cat "$work/round.out")"
  check_rerun "mid-download"
  echo "checked: killed mid-download at $partial of $((2 << 20)) bytes (slow server's jar $slow_sha256)"
fi

# A server's download waits in the user's temporary folder: killed there, the server's folder was
# never made, and the next run installs and leaves no temporary behind.
temp_dir=$("$wine" winepath -u "$("$wine" cmd /c 'echo %TEMP%' 2>/dev/null | no_cr)" 2>/dev/null | no_cr)
mkdir -p "$temp_dir"
killed_server=$profile/Desktop/killed-smp
killed_server_win="$windows_profile\\Desktop\\killed-smp"
rm -rf "$killed_server"
ZARNITH_FABRIC_META_URL=$slow "$wine" "$windows" --install-to server --folder "$killed_server_win" \
  --manifest-url "$slow/v1/downloads.json" >"$work/killed-server.out" 2>"$work/killed-server.err" &
runner=$!
temporary=
for _ in $(seq 600); do
  temporary=$(find "$temp_dir" -maxdepth 1 -name ".$jar_name.*.zarnith-tmp" -size +64k 2>/dev/null | head -n 1)
  [ -n "$temporary" ] && break
  sleep 0.1
done
kill_runner
if [ -z "$temporary" ]; then
  fail "server mid-download: no temporary filled up in $temp_dir: $(no_cr <"$work/killed-server.err")"
else
  [ ! -e "$killed_server" ] || fail "server mid-download: the server's folder was made: $(ls -A "$killed_server")"
  ZARNITH_FABRIC_META_URL=$fast "$wine" "$windows" --install-to server --folder "$killed_server_win" \
    --manifest-url "$fast/v1/downloads.json" >"$work/rerun-server.out" 2>"$work/rerun-server.err" \
    || fail "server mid-download: the run after the kill failed: $(no_cr <"$work/rerun-server.err")"
  [ "$(sha "$killed_server/mods/$jar_name")" = "$fast_sha256" ] || fail "server mid-download: the next run did not install the jar"
  left=$(find "$temp_dir" -maxdepth 1 -name '*.zarnith-tmp')
  [ -z "$left" ] || fail "server mid-download: the next run left $left"
  echo "checked: a server's run killed mid-download left its folder unmade; the next one installed"
fi
rm -rf "$killed_server"

# Installations killed as they reach the steps that write the launcher's files: once the Fabric
# Loader version appears, once the jar has its final name, once the list's backup is made (the
# lists are written next), each at once and moments later.
launcher=$killed/AppData/Roaming/.minecraft
# Kills `runner` the given milliseconds after the file appears; says whether the file came.
kill_when() { # file milliseconds
  /usr/bin/python3 - "$runner" "$1" "$2" <<'PY'
import os, signal, sys, time
pid, path, delay = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]) / 1000
limit = time.monotonic() + 120
while not os.path.exists(path) and time.monotonic() < limit:
    time.sleep(0.001)
came = os.path.exists(path)
time.sleep(delay)
try:
    os.kill(pid, signal.SIGKILL)
except ProcessLookupError:
    pass  # the run ended on its own first: what it left is checked all the same
sys.exit(0 if came else 1)
PY
}
triggers=(
  "versions/$version_id/$version_id.json"
  "zarnith/mods/$jar_name"
  "launcher_profiles.json.zarnith-backup"
)
seen=()
for trigger in "${triggers[@]}"; do
  delays=(0 40)
  # The lists are written after their backups, in the time a slow machine takes for a step.
  [ "$trigger" = launcher_profiles.json.zarnith-backup ] && delays+=(150)
  for delay in "${delays[@]}"; do
    fresh_launcher
    start_install "$fast"
    kill_when "$launcher/$trigger" "$delay" || fail "killed at $trigger: it never appeared: $(no_cr <"$work/killed.err")"
    kill_runner
    check_killed "killed at $trigger + $delay ms" >"$work/round.out" || { status=1; cat "$work/round.out"; }
    seen+=("$trigger + $delay ms: $(tail -n 1 "$work/round.out")")
    check_rerun "killed at $trigger + $delay ms"
  done
done
echo "checked: ${#seen[@]} installations killed as they wrote the launcher's files; what each left:"
printf '  %s\n' "${seen[@]}"
rm -rf "$killed"
exit $status
