#!/usr/bin/env bash
# Times `--status text` over a home with many Prism Launcher instances, each holding a ZARNITH
# jar, its mmc-pack.json and a few other mods. The release list is not reachable (a closed
# loopback port), so the figure is the listing and hashing alone. Medians of RUNS runs.
#   tools/bench_listing.sh [INSTALLER] [INSTANCES] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
installer=${1:-$root/build/zarnith-installer}
count=${2:-1000}
runs=${3:-5}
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
for i in range(count):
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
