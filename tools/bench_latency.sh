#!/usr/bin/env bash
# Measures what far servers cost a headless installation: every destination installs a 1 MiB jar
# from the local release server through tools/delay_proxy.py, which delays every byte 50 ms each
# way (a 100 ms round trip) and makes each new connection pay a round trip for TCP's handshake.
# The list comes signed, so its signature is fetched too. Plain HTTP, so TLS's handshakes (one more round trip per new connection with TLS 1.3, two with
# TLS 1.2) are not in the figures. Give more than one installer to compare them (say, before and
# after a change) in one run against the same server.
#
#   tools/bench_latency.sh [-r RUNS] [-m MS] [-d "DESTINATION..."] INSTALLER [INSTALLER...]
#     -r RUNS          runs per measurement (default 3)
#     -m MS            one-way delay in milliseconds (default 50)
#     -d DESTINATIONS  among folder minecraft prism modrinth curseforge (default all five)
#
# Per installer and destination it prints the median wall time through the relay, that time in
# round trips, the round trips left after the same run's time without the relay (local work), and
# the connections and requests the run made.
set -euo pipefail
runs=3
delay=50
destinations="folder minecraft prism modrinth curseforge"
usage() { sed -n '2,16p' "$0" >&2; exit 2; }
while getopts "r:m:d:" option; do
  case $option in
    r) runs=$OPTARG ;;
    m) delay=$OPTARG ;;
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
for bin in "$@"; do installers+=("$(realpath "$bin")"); done
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/data/destinations

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-latency-XXXXXX")
server_pid=
proxy_pid=
stop_proxy() { # prints the relayed connections
  [ -n "$proxy_pid" ] || return 0
  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" 2>/dev/null || true
  proxy_pid=
  exec 4<&- 2>/dev/null || true
  sed -n 's/^connections //p' "$work/proxy.log"
}
cleanup() {
  stop_proxy >/dev/null || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server keeps connections open, as real ones do, and links its files through whatever
# loopback origin the client asked, so that the jar comes through the relay too.
mkfifo "$work/server.out"
# The list is signed with the tests' key (a test key, trusted by test builds only), as official lists
# are, so that its signature's request is in the figures.
/usr/bin/python3 "$root/tools/release_server.py" --jar-size 1048576 --keep-alive --origin-from-host --verbose \
  --sign-key "$root/tests/data/keys/test-key.key" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
read -r _ server_origin <&3
cat <&3 >/dev/null &
server_port=${server_origin##*:}

start_proxy() {
  rm -f "$work/proxy.out"
  mkfifo "$work/proxy.out"
  /usr/bin/python3 "$root/tools/delay_proxy.py" "$server_port" --delay "$delay" >"$work/proxy.out" &
  proxy_pid=$!
  exec 4<"$work/proxy.out"
  local _ port
  read -r _ port <&4
  cat <&4 >"$work/proxy.log" &
  proxy_origin="http://127.0.0.1:$port"
}

prepare() { # destination folder
  rm -rf "$2"
  case $1 in
    minecraft) cp -r "$fixtures/minecraft" "$2" ;;
    prism) cp -r "$fixtures/prism" "$2" ;;
    *) mkdir -p "$2" ;;
  esac
}

# Runs one installation against `origin`; prints "<seconds> <requests>".
install() { # installer destination origin
  local folder=$work/dest start end before after
  prepare "$2" "$folder"
  before=$(grep -c '"GET ' "$work/server.log" || true)
  rm -rf "$work/cache" # every run downloads: an empty download cache
  start=$(date +%s%N)
  if ! HOME=$work/home XDG_CACHE_HOME=$work/cache ZARNITH_FABRIC_META_URL=$3 "$1" --install-to "$2" --folder "$folder" \
    --manifest-url "$3/v1/downloads.json" >"$work/out.log" 2>&1; then
    echo "failed: $1 --install-to $2" >&2
    cat "$work/out.log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  after=$(grep -c '"GET ' "$work/server.log" || true)
  awk -v ns=$((end - start)) -v n=$((after - before)) 'BEGIN { printf "%.4f %d\n", ns / 1e9, n }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

mkdir -p "$work/home"
rtt=$(awk -v d="$delay" 'BEGIN { printf "%.4f", 2 * d / 1000 }')
summary=()
for i in "${!installers[@]}"; do
  for destination in $destinations; do
    : >"$work/far" ; : >"$work/near"
    connections=0 requests=0
    for run in $(seq "$runs"); do
      read -r t _ < <(install "${installers[$i]}" "$destination" "$server_origin")
      echo "$t" >>"$work/near"
      start_proxy
      read -r t requests < <(install "${installers[$i]}" "$destination" "$proxy_origin")
      connections=$(stop_proxy)
      echo "$t" >>"$work/far"
      echo "installer $((i + 1)) $destination run $run: $t s through the relay, $connections connections, $requests requests"
    done
    far=$(median <"$work/far")
    near=$(median <"$work/near")
    summary+=("$(awk -v n=$((i + 1)) -v d="$destination" -v f="$far" -v l="$near" -v r="$rtt" -v c="$connections" \
      -v q="$requests" 'BEGIN {
        printf "  installer %d  %-10s  %.3f s  %4.1f round trips  %4.1f without local work  %d connections  %d requests",
          n, d, f, f / r, (f - l) / r, c, q }')")
  done
done

echo
echo "medians of $runs runs, round trip $rtt s; installers:"
for i in "${!installers[@]}"; do echo "  $((i + 1)): ${installers[$i]}"; done
printf '%s\n' "${summary[@]}"
