#!/usr/bin/env bash
# Measures headless installations of large jars from the local release server against a plain
# "curl -s -o FILE URL" of the same artifact from the same server: wall time and peak memory
# (maximum resident set size, from /usr/bin/time -v) of each, medians over several runs.
# Give more than one installer to compare them in the same run (say, before and after a change):
# their runs are interleaved, so they meet the same machine load.
#
#   tools/bench_headless.sh [-r RUNS] [-s "SIZE..."] INSTALLER [INSTALLER...]
#     -r RUNS   runs per measurement (default 5)
#     -s SIZES  jar sizes in bytes (default "67108864 268435456": 64 MiB and 256 MiB)
#
# Per size and installer it prints the folder installation's median time, its ratio to curl's
# median time, and the median peak memory of the folder and the modrinth installations.
set -euo pipefail
runs=5
sizes="67108864 268435456"
while getopts "r:s:" option; do
  case $option in
    r) runs=$OPTARG ;;
    s) sizes=$OPTARG ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  sed -n '2,14p' "$0" >&2
  exit 2
fi
installers=()
for bin in "$@"; do
  installers+=("$(realpath "$bin")")
done
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-bench-XXXXXX")
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
  exec 3<&- 2>/dev/null || true
}
trap 'stop_server; rm -rf "$work"' EXIT

# Starts the release server with a jar of $1 bytes; sets origin and artifact.
start_server() {
  rm -f "$work/server.out"
  mkfifo "$work/server.out"
  /usr/bin/python3 "$root/tools/release_server.py" --jar-size "$1" >"$work/server.out" &
  server_pid=$!
  exec 3<"$work/server.out"
  local _ rest
  read -r _ origin <&3
  read -r _ _ _ <&3; read -r _ _ _ <&3; read -r _ _ _ <&3
  read -r _ artifact rest <&3
  cat <&3 >/dev/null &
  echo "artifact: $artifact $rest"
}

# Runs a command under /usr/bin/time -v; prints "<seconds> <peak KiB>". The time is taken around
# the whole command with nanosecond clocks (time's own report has only hundredths).
measure() {
  local report=$work/time.report start end
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$report" "$@" >"$work/out.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/out.log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  local kb
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
  awk -v ns=$((end - start)) -v kb="$kb" 'BEGIN { printf "%.4f %d\n", ns / 1e9, kb }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

install() { # installer destination folder
  ZARNITH_FABRIC_META_URL=$origin measure "$1" --install-to "$2" --folder "$3" --manifest-url "$origin/v1/downloads.json"
}

summary=()
for size in $sizes; do
  start_server "$size"
  : >"$work/curl.samples"
  for i in "${!installers[@]}"; do : >"$work/folder.$i"; : >"$work/modrinth.$i"; done

  for run in $(seq "$runs"); do
    rm -f "$work/curl.jar"
    read -r t kb < <(measure curl -s -o "$work/curl.jar" "$artifact")
    echo "$t $kb" >>"$work/curl.samples"
    echo "size $size run $run: curl ${t} s, ${kb} KiB"
    for i in "${!installers[@]}"; do
      rm -rf "$work/folder" "$work/modrinth"
      read -r t kb < <(install "${installers[$i]}" folder "$work/folder")
      echo "$t $kb" >>"$work/folder.$i"
      read -r mt mkb < <(install "${installers[$i]}" modrinth "$work/modrinth")
      echo "$mt $mkb" >>"$work/modrinth.$i"
      echo "size $size run $run: installer $((i + 1)) folder ${t} s, ${kb} KiB; modrinth ${mt} s, ${mkb} KiB"
      # Every run must have installed the very bytes curl fetched.
      cmp -s "$work"/folder/*.jar "$work/curl.jar" || { echo "installer $((i + 1)): the installed jar differs" >&2; exit 1; }
      ls "$work"/modrinth/*.mrpack >/dev/null || { echo "installer $((i + 1)): no package" >&2; exit 1; }
    done
  done

  curl_time=$(cut -d' ' -f1 "$work/curl.samples" | median)
  for i in "${!installers[@]}"; do
    folder_time=$(cut -d' ' -f1 "$work/folder.$i" | median)
    folder_kb=$(cut -d' ' -f2 "$work/folder.$i" | median)
    modrinth_kb=$(cut -d' ' -f2 "$work/modrinth.$i" | median)
    modrinth_time=$(cut -d' ' -f1 "$work/modrinth.$i" | median)
    summary+=("$(awk -v s="$size" -v n=$((i + 1)) -v ft="$folder_time" -v ct="$curl_time" -v fk="$folder_kb" \
      -v mt="$modrinth_time" -v mk="$modrinth_kb" 'BEGIN {
        printf "%4d MiB  installer %d  folder %.3f s  curl %.3f s  ratio %.2f  |  peak folder %.1f MiB  modrinth %.1f MiB  (modrinth %.3f s)",
          s / 1048576, n, ft, ct, ft / ct, fk / 1024, mk / 1024, mt }')")
  done
  stop_server
done

echo
echo "medians of $runs runs; installers:"
for i in "${!installers[@]}"; do echo "  $((i + 1)): ${installers[$i]}"; done
printf '%s\n' "${summary[@]}"
