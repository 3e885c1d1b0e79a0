#!/usr/bin/env bash
# Measures headless installations of large jars from the local release server into every
# destination, next to the floor a download can reach: "curl -s -o FILE URL" of the same artifact
# from the same server, alone and followed by a sync of the file (what a durable install must
# add at least). Wall time and peak memory (maximum resident set size, from /usr/bin/time -v) of
# each, medians over several runs. Give more than one installer to compare them in the same run
# (say, before and after a change): every run measures curl and each installer's destinations
# one after another, so they meet the same machine load.
#
#   tools/bench_headless.sh [-r RUNS] [-s "SIZE..."] [-d "DESTINATION..."] INSTALLER [INSTALLER...]
#     -r RUNS          runs per measurement (default 5)
#     -s SIZES         jar sizes in bytes (default "67108864 268435456": 64 MiB and 256 MiB)
#     -d DESTINATIONS  among folder minecraft prism modrinth curseforge (default all five)
#
# Per size, installer and destination it prints the median time and peak memory, and the time's
# ratio to curl alone, to curl + sync and to the same installer's folder destination.
set -euo pipefail
runs=5
sizes="67108864 268435456"
destinations="folder minecraft prism modrinth curseforge"
usage() { sed -n '2,17p' "$0" >&2; exit 2; }
while getopts "r:s:d:" option; do
  case $option in
    r) runs=$OPTARG ;;
    s) sizes=$OPTARG ;;
    d) destinations=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] && usage
for destination in $destinations; do
  case $destination in
    folder | minecraft | prism | modrinth | curseforge) ;;
    *) echo "unknown destination: $destination" >&2; exit 2 ;;
  esac
done
installers=()
for bin in "$@"; do
  installers+=("$(realpath "$bin")")
done
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/data/destinations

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

# Starts the release server with a jar of $1 bytes; sets origin, artifact and jar (its file name).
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
  jar=${artifact##*/}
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

# A fresh destination folder as the launcher would have it: the Minecraft Launcher with its list
# of installations, Prism with its configuration and an instance of its own; the others empty.
prepare() { # destination folder
  rm -rf "$2"
  case $1 in
    minecraft) cp -r "$fixtures/minecraft" "$2" ;;
    prism) cp -r "$fixtures/prism" "$2" ;;
    *) mkdir -p "$2" ;;
  esac
}

# Where the destination's copy of the jar ends up; a package's member is extracted to a file.
installed_jar() { # destination folder
  case $1 in
    folder) echo "$2/$jar" ;;
    minecraft) echo "$2/zarnith/mods/$jar" ;;
    prism) echo "$2/instances/ZARNITH/minecraft/mods/$jar" ;;
    modrinth | curseforge)
      unzip -tq "$2"/ZARNITH-* >/dev/null || return 1
      unzip -p "$2"/ZARNITH-* "overrides/mods/$jar" >"$work/member.jar" || return 1
      echo "$work/member.jar" ;;
  esac
}

install() { # installer destination folder
  rm -rf "$work/cache" # every run downloads: an empty download cache
  XDG_CACHE_HOME=$work/cache ZARNITH_FABRIC_META_URL=$origin measure "$1" --install-to "$2" --folder "$3" --manifest-url "$origin/v1/downloads.json"
}

summary=()
for size in $sizes; do
  start_server "$size"
  : >"$work/curl.samples"
  : >"$work/sync.samples"
  for i in "${!installers[@]}"; do
    for destination in $destinations; do : >"$work/$destination.$i"; done
  done

  for run in $(seq "$runs"); do
    rm -f "$work/curl.jar"
    read -r t kb < <(measure curl -s -o "$work/curl.jar" "$artifact")
    echo "$t $kb" >>"$work/curl.samples"
    rm -f "$work/sync.jar"
    read -r st skb < <(measure sh -c 'curl -s -o "$1" "$2" && sync "$1"' sh "$work/sync.jar" "$artifact")
    echo "$st $skb" >>"$work/sync.samples"
    echo "size $size run $run: curl $t s, $kb KiB; curl + sync $st s, $skb KiB"
    for i in "${!installers[@]}"; do
      line="size $size run $run: installer $((i + 1))"
      for destination in $destinations; do
        prepare "$destination" "$work/$destination"
        read -r t kb < <(install "${installers[$i]}" "$destination" "$work/$destination")
        echo "$t $kb" >>"$work/$destination.$i"
        line+="; $destination $t s, $kb KiB"
        # Every run must have installed the very bytes curl fetched.
        copy=$(installed_jar "$destination" "$work/$destination") && cmp -s "$copy" "$work/curl.jar" || {
          echo "installer $((i + 1)), $destination: the installed jar differs or is missing" >&2
          exit 1
        }
        rm -rf "$work/$destination" "$work/member.jar"
      done
      echo "$line"
    done
  done

  curl_time=$(cut -d' ' -f1 "$work/curl.samples" | median)
  curl_kb=$(cut -d' ' -f2 "$work/curl.samples" | median)
  sync_time=$(cut -d' ' -f1 "$work/sync.samples" | median)
  summary+=("$(awk -v s="$size" -v ct="$curl_time" -v ck="$curl_kb" -v st="$sync_time" 'BEGIN {
    printf "%4d MiB  curl %.3f s (%.1f MiB)  curl + sync %.3f s", s / 1048576, ct, ck / 1024, st }')")
  for i in "${!installers[@]}"; do
    folder_time=
    if [ -s "$work/folder.$i" ]; then folder_time=$(cut -d' ' -f1 "$work/folder.$i" | median); fi
    for destination in $destinations; do
      time=$(cut -d' ' -f1 "$work/$destination.$i" | median)
      kb=$(cut -d' ' -f2 "$work/$destination.$i" | median)
      summary+=("$(awk -v n=$((i + 1)) -v d="$destination" -v t="$time" -v kb="$kb" -v ct="$curl_time" \
        -v st="$sync_time" -v ft="$folder_time" 'BEGIN {
          printf "  installer %d  %-10s  %.3f s  %5.1f MiB  curl %.2fx  curl + sync %.2fx", n, d, t, kb / 1024, t / ct, t / st
          if (ft != "") printf "  folder %.2fx", t / ft }')")
    done
  done
  stop_server
done

echo
echo "medians of $runs runs; installers:"
for i in "${!installers[@]}"; do echo "  $((i + 1)): ${installers[$i]}"; done
printf '%s\n' "${summary[@]}"
