#!/usr/bin/env bash
# Times `--status text` over a home with many Prism Launcher instances, each holding a ZARNITH
# jar, its mmc-pack.json and a few other mods. The release list is not reachable (a closed
# loopback port), so the figure is the listing and hashing alone. Medians of RUNS runs.
# Then the window's frames in a second home with as many CurseForge instances holding ZARNITH,
# CurseForge chosen in the chooser: a screenshot run with KEYS key presses less one without
# them, per key press (each is a few frames), so the listing's own time drops out.
#   tools/bench_listing.sh [INSTALLER] [INSTANCES] [RUNS] [KEYS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
installer=${1:-$root/build/zarnith-installer}
count=${2:-1000}
runs=${3:-5}
keys=${4:-400}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

python3 - "$home" "$count" <<'PY'
import io, os, sys, zipfile
home, count = sys.argv[1], int(sys.argv[2])
def jar(mod_id, version):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(40):
            z.writestr(f"com/example/{mod_id}/C{i}.class", os.urandom(64) * 8)
        z.writestr("fabric.mod.json", '{"schemaVersion":1,"id":"%s","version":"%s"}' % (mod_id, version))
    return b.getvalue()
ours, other = jar("zarnith", "1.0.3"), jar("other", "2.0")
pack = '{"components":[{"uid":"net.minecraft","version":"1.21.11"},{"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],"formatVersion":1}'
instances = os.path.join(home, ".local/share/PrismLauncher/instances")
cf_instance = '{"name":"Pack %d","gameVersion":"1.21.11","baseModLoader":{"name":"fabric-0.17.3-1.21.11","type":4}}'
older = jar("zarnith", "1.0.2")
for i in range(count):
    pack_folder = os.path.join(home, "cf-home/curseforge/minecraft/Instances", f"Pack {i}")
    os.makedirs(os.path.join(pack_folder, "mods"))
    open(os.path.join(pack_folder, "minecraftinstance.json"), "w").write(cf_instance % i)
    open(os.path.join(pack_folder, "mods", "zarnith-1.0.2.jar"), "wb").write(older)
    mods = os.path.join(instances, f"Instance {i}", "minecraft", "mods")
    os.makedirs(mods)
    open(os.path.join(instances, f"Instance {i}", "mmc-pack.json"), "w").write(pack)
    open(os.path.join(mods, "zarnith-1.0.3.jar"), "wb").write(ours)
    for j in range(3):
        open(os.path.join(mods, f"other-{j}.jar"), "wb").write(other)
PY

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$installer" --status text --home "$home" --manifest-url http://127.0.0.1:9/downloads.json >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  times+=("$(echo "$end - $start" | bc -l)")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
lines=$("$installer" --status text --home "$home" --manifest-url http://127.0.0.1:9/downloads.json 2>/dev/null | wc -l || true)
printf 'listing %s Prism instances (%s copies listed): median %.3f s over %s runs\n' "$count" "$lines" "$median" "$runs"

# Choose CurseForge (Down, Space), then KEYS presses of Tab and Shift+Tab that only move the focus.
median_run() { # extra keys
  local t=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$installer" --screenshot "$home/frame.png" --home "$home/cf-home" --screen choose --keys "down,space$1" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    t+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${t[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
presses=$(python3 -c "import sys; print(''.join(',tab' if i % 2 == 0 else ',shift+tab' for i in range(int(sys.argv[1]))))" "$keys")
bare=$(median_run "")
pressed=$(median_run "$presses")
printf 'chooser with %s CurseForge instances: %.3f ms per key press (%s presses: %.3f s, none: %.3f s)\n' \
  "$count" "$(echo "($pressed - $bare) * 1000 / $keys" | bc -l)" "$keys" "$pressed" "$bare"
