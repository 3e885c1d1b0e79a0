#!/usr/bin/env bash
# Measures a headless installation of a large jar from the local release server against
# the plain pair "curl -s -o FILE URL && sha256sum FILE" on the same artifact: wall time
# and peak memory (maximum resident set size) of each, a few runs apiece.
#   tools/bench_headless.sh <path to zarnith-installer> [jar size in bytes] [runs]
set -euo pipefail
bin=$1
size=${2:-67108864}
runs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-bench-XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/server.out"
/usr/bin/python3 "$root/tools/release_server.py" --jar-size "$size" >"$work/server.out" &
server_pid=$!
exec 3<"$work/server.out"
read -r _ origin <&3
read -r _ _ _ <&3; read -r _ _ _ <&3; read -r _ _ _ <&3
read -r _ artifact rest <&3
cat <&3 >/dev/null &
echo "artifact: $artifact $rest"

# Prints "<seconds> <kilobytes>" from /usr/bin/time -v's report.
measure() {
  local report=$1
  local wall kb
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
  awk -v t="$wall" -v kb="$kb" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.3f %d\n", s, kb }'
}

for run in $(seq "$runs"); do
  rm -rf "$work/install" "$work/curl.jar"
  /usr/bin/time -v "$bin" --install-to folder --folder "$work/install" --manifest-url "$origin/v1/downloads.json" \
    >/dev/null 2>"$work/installer.time"
  read -r t kb < <(measure "$work/installer.time")
  echo "run $run installer:          ${t} s, peak ${kb} KiB"

  /usr/bin/time -v bash -c 'curl -s -o "$1" "$2" && sha256sum "$1" >/dev/null' _ "$work/curl.jar" "$artifact" \
    2>"$work/curl.time"
  read -r t kb < <(measure "$work/curl.time")
  echo "run $run curl + sha256sum:   ${t} s, peak ${kb} KiB (largest single process)"
done
jar=$(ls "$work"/install/*.jar)
echo "jar: $(stat -c %s "$jar") bytes; checks out: $(cmp -s "$jar" "$work/curl.jar" && echo same bytes as the curl download)"
