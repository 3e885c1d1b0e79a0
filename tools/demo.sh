#!/usr/bin/env bash
# Shows the installer at work without the internet: a local release server on a free
# loopback port serves the release list, a demo jar and Fabric's metadata.
#   tools/demo.sh <path to zarnith-installer>
set -euo pipefail
bin=$1
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-demo-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The server prints "release-server <origin>" as its first line once it listens.
mkfifo "$work/server.out"
/usr/bin/python3 "$root/tools/release_server.py" >"$work/server.out" &
server_pid=$!
exec 3<"$work/server.out"
read -r tag origin <&3 || { echo "The local release server did not start." >&2; exit 1; }
[ "$tag" = release-server ] || { echo "Unexpected answer from the release server: $tag" >&2; exit 1; }
# Keep draining its remaining lines so it never blocks on a full pipe.
cat <&3 >/dev/null &
export ZARNITH_FABRIC_META_URL=$origin
echo "Local release server: $origin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  target="$work/mods"
  status=0
  # The demo's jars are no player's: kept in a cache of its own, not the user's.
  XDG_CACHE_HOME="$work/cache" "$bin" --install-to folder --folder "$target" \
    --manifest-url "$origin/v1/downloads.json" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "The jar went to:"
    ls -l "$target"/*.jar
  fi
  exit "$status"
fi

# --- display available -------------------------------------------------------------
# The windowed installer against the same local server, in a throw-away home folder so the
# demo never touches the real launchers or the real Downloads folder. The home holds a
# Minecraft Launcher folder that has been opened once (it has its list of installations),
# and a Downloads folder for the Modrinth and CurseForge packages.
home="$work/home"
mkdir -p "$home/.minecraft" "$home/Downloads" "$home/.config"
printf '{\n  "profiles": {},\n  "settings": {},\n  "version": 3\n}\n' >"$home/.minecraft/launcher_profiles.json"
printf 'XDG_DOWNLOAD_DIR="%s"\n' "$home/Downloads" >"$home/.config/user-dirs.dirs"
status=0
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  "$bin" --home "$home" --manifest-url "$origin/v1/downloads.json" || status=$?
echo "The demo's files are in $home"
find "$home" -type f -newer "$home/.config/user-dirs.dirs" | sort
exit "$status"
