#!/usr/bin/env bash
# The release executable the way a player's machine sees it: built by scripts/release, checked for
# what it asks of the system, then copied alone into an empty folder and run in a private mount
# namespace where the dependency cache, the checkout with its build trees and /usr/include are
# hidden, with a minimal environment: --version, a screenshot of every screen, a headless
# installation from the local release server, and the window under Xvfb.
#   release_executable_test.sh <source root> <project version>   (exit 77: skipped, no namespace)
set -uo pipefail
root=$1
version=$2
cache=${ZARNITH_DEPS_CACHE:-$HOME/.cache/zarnith-deps}

if ! unshare -m true 2>/dev/null; then
  echo "SKIP: no private mount namespace here (unshare -m needs root)"
  exit 77
fi

status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-release-test-XXXXXX")
server_pid=
tls_pid=
cleanup() {
  for pid in $server_pid $tls_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

release=$("$root/scripts/release") || { echo "FAIL: scripts/release failed"; exit 1; }
echo "$release"
bin=$(sed -n 's/^file: *//p' <<<"$release")
[ -f "$bin" ] || { echo "FAIL: scripts/release named no file"; exit 1; }
[ "$(basename "$bin")" = "zarnith-installer-$version-linux-x86_64" ] || fail "named $(basename "$bin")"
(cd "$(dirname "$bin")" && sha256sum -c --quiet "$(basename "$bin").sha256") || fail "the checksum file does not match"
cmake --build "$root/build-release" --target zarnith-unwind-check >/dev/null || fail "zarnith-unwind-check did not build"

# What the dynamic loader will be asked for: glibc's own libraries only, from the system's paths.
needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qx 'libc.so.6' <<<"$needed" || fail "no NEEDED libc.so.6 found; readelf said: $needed"
while read -r library; do
  [ -z "$library" ] && continue
  grep -qxE 'libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2' <<<"$library" \
    || fail "needs $library, which is not part of glibc"
done <<<"$needed"
readelf -d "$bin" | grep -E '\((RPATH|RUNPATH)\)' && fail "has an RPATH or RUNPATH"

# Nothing newer than glibc 2.34 (Ubuntu 22.04, Debian 12 and later all have it).
while read -r symbol_version; do
  [ -z "$symbol_version" ] && continue
  if [ "$(printf '%s\n' "$symbol_version" GLIBC_2.34 | sort -V | tail -n 1)" != GLIBC_2.34 ]; then
    fail "needs $symbol_version: $(objdump -T "$bin" | grep -F "($symbol_version)" | awk '{ print $NF }' | tr '\n' ' ')"
  fi
done < <(objdump -T "$bin" | grep -oE 'GLIBC_[0-9]+(\.[0-9]+)*' | sort -uV)

# The keys it trusts for release lists: the deployment's two, never the tests' key.
keys=$(strings -n 56 "$bin" | grep -oE '^RW[A-Za-z0-9+/]{54}$' | sort -u)
echo "release list keys held:"
sed 's/^/  /' <<<"$keys"
for key in $(sed -n 's/^ *"\(RW[A-Za-z0-9+/]\{54\}\)",$/\1/p' "$root/src/release/deployment.h"); do
  grep -qxF "$key" <<<"$keys" || fail "the deployment's key $key is not in the executable"
done
[ "$(wc -l <<<"$keys")" = 2 ] || fail "holds other keys than the deployment's two: $keys"
grep -qxF "$(grep -E '^RW' "$root/tests/data/keys/test-key.pub")" <<<"$keys" && fail "holds the tests' key"

# The player's machine: the executable alone in an empty folder, a fresh home, no build around it.
mkdir -p "$work/run" "$work/home" "$work/empty" "$work/shots" "$work/installed"
cp "$bin" "$work/run/zarnith-installer"
cp "$root/build-release/zarnith-unwind-check" "$work/run/"
cp "$root/tests/main/windowed_session.sh" "$work/windowed_session.sh"

mkfifo "$work/server.out"
/usr/bin/python3 "$root/tools/release_server.py" --verbose >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
read -r _ origin <&3 || { echo "FAIL: the release server did not start"; exit 1; }
cat <&3 >/dev/null &

# HTTPS with a certificate from a test authority: test builds trust it through ZARNITH_TEST_CA_FILE,
# the release build must not (it never reads the variable).
mkdir -p "$work/tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/tls/ca.key" -out "$work/tls/ca.pem" \
  -days 2 -subj "/CN=Zarnith test authority" 2>/dev/null \
  && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/tls/leaf.key" -out "$work/tls/leaf.csr" \
    -subj "/CN=127.0.0.1" 2>/dev/null \
  && printf 'subjectAltName=IP:127.0.0.1\n' >"$work/tls/leaf.ext" \
  && openssl x509 -req -in "$work/tls/leaf.csr" -CA "$work/tls/ca.pem" -CAkey "$work/tls/ca.key" -CAcreateserial -days 2 \
    -extfile "$work/tls/leaf.ext" -out "$work/tls/leaf.pem" 2>/dev/null \
  || fail "openssl could not make the test certificates"
mkfifo "$work/tls.out"
/usr/bin/python3 "$root/tests/support/tls_server.py" "$work/tls/leaf.pem" "$work/tls/leaf.key" >"$work/tls.out" &
tls_pid=$!
exec 4<"$work/tls.out"
read -r _ tls_port <&4 || fail "the HTTPS test server did not start"
echo "https://127.0.0.1:$tls_port/v1/downloads.json" >"$work/tls_url"
# The test build gets past the certificate (the answer is no release list).
ZARNITH_TEST_CA_FILE="$work/tls/ca.pem" "$root/build/zarnith-installer" --install-to folder --folder "$work/tls-test" \
  --manifest-url "$(cat "$work/tls_url")" >/dev/null 2>"$work/tls-test.err"
grep -q '^No release to install: ' "$work/tls-test.err" \
  || fail "the test build did not trust the test authority: $(cat "$work/tls-test.err")"

cat >"$work/inside.sh" <<'INSIDE'
# Runs inside the private mount namespace. $1 the work folder, then the folders to hide.
work=$1
shift
for hidden in "$@" /usr/include; do
  [ -d "$hidden" ] && mount --bind "$work/empty" "$hidden"
done
cd "$work/run"
exec env -i HOME="$work/home" PATH=/usr/bin:/bin /bin/bash "$work/runs.sh" "$work"
INSIDE

cat >"$work/runs.sh" <<'RUNS'
# The runs, with only HOME and PATH set. Prints key=value lines.
work=$1
origin=$(cat "$work/origin")
echo "cache_visible=$(ls "$(cat "$work/hidden")" 2>/dev/null | wc -l)"
echo "version=$(./zarnith-installer --version)"
echo "version_exit=$?"
echo "unwind=$(./zarnith-unwind-check 2>&1)"
# The tests' stand-in for the download server means nothing to a release build: it goes for the
# real host (through a proxy on a closed loopback port, so nothing leaves the machine).
requests_before=$(grep -c . "$work/server.log")
ZARNITH_TEST_OFFICIAL_ORIGIN="$origin" https_proxy=http://127.0.0.1:9 ./zarnith-installer \
  --install-to folder --folder "$work/official" >"$work/official.out" 2>"$work/official.err"
echo "official_exit=$?"
echo "official_requests=$(( $(grep -c . "$work/server.log") - requests_before ))"
for screen in install notes options choose installing done failed; do
  ./zarnith-installer --screenshot "$work/shots/$screen.png" --screen "$screen" --expect "$screen" 2>>"$work/runs.log"
  echo "screen_$screen=$?"
done
./zarnith-installer --install-to folder --folder "$work/installed" --manifest-url "$origin/v1/downloads.json" \
  >"$work/headless.out" 2>>"$work/runs.log"
echo "headless_exit=$?"
ZARNITH_TEST_CA_FILE="$work/tls/ca.pem" ./zarnith-installer --install-to folder --folder "$work/tls-installed" \
  --manifest-url "$(cat "$work/tls_url")" >/dev/null 2>"$work/tls-release.err"
echo "tls_exit=$?"
xvfb-run -a -s "-screen 0 1280x1024x24" /bin/sh "$work/windowed_session.sh" ./zarnith-installer 1 \
  --manifest-url "$origin/v1/downloads.json" >"$work/windowed.out" 2>>"$work/runs.log"
echo "windowed_run_exit=$?"
RUNS
echo "$origin" >"$work/origin"
echo "$cache" >"$work/hidden"

result=$(unshare -m /bin/bash "$work/inside.sh" "$work" "$cache" "$root")
echo "$result"
value() { sed -n "s/^$1=//p" <<<"$result"; }
ran=$(cat "$work/windowed.out" 2>/dev/null)

[ "$(value cache_visible)" = 0 ] || fail "the dependency cache was not hidden"
[ "$(value version)" = "ZARNITH Installer $version" ] || fail "--version printed '$(value version)'"
[ "$(value unwind)" = caught ] || fail "an exception did not unwind: $(value unwind)"
[ "$(value version_exit)" = 0 ] || fail "--version exited $(value version_exit)"
[ "$(value official_exit)" = 1 ] || fail "with ZARNITH_TEST_OFFICIAL_ORIGIN the installation exited $(value official_exit)"
[ "$(value official_requests)" = 0 ] || fail "ZARNITH_TEST_OFFICIAL_ORIGIN reached the local server"
grep -q 'downloads.zarnith.dev' "$work/official.err" || fail "the installation did not go for the download host: $(cat "$work/official.err")"
for screen in install notes options choose installing done failed; do
  [ "$(value "screen_$screen")" = 0 ] || fail "the $screen screenshot exited $(value "screen_$screen")"
  [ "$(head -c 8 "$work/shots/$screen.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
    || fail "no PNG written for the $screen screen"
done
[ "$(value headless_exit)" = 0 ] || fail "the headless installation exited $(value headless_exit): $(cat "$work/headless.out")"
[ "$(value tls_exit)" = 1 ] || fail "the release build's run against the test authority exited $(value tls_exit)"
grep -q "its certificate isn't signed by an authority this computer trusts" "$work/tls-release.err" \
  || fail "the release build trusted ZARNITH_TEST_CA_FILE: $(cat "$work/tls-release.err")"
jar=$(find "$work/installed" -name '*.jar' | head -n 1)
[ -n "$jar" ] && grep -q 'fabric.mod.json' <(unzip -l "$jar") || fail "no mod jar in the installation folder"
grep -q '^title=ZARNITH Installer$' <<<"$ran" || fail "no window titled ZARNITH Installer: $ran"
grep -q '^exit=0$' <<<"$ran" || fail "the window did not close with exit 0: $ran"
[ "$(value windowed_run_exit)" = 0 ] || fail "xvfb-run exited $(value windowed_run_exit)"
[ "$(grep -c '/v1/downloads.json' "$work/server.log")" -ge 2 ] \
  || fail "the release list was not read by both the headless and the windowed run (libcurl at run time)"

if [ "$status" != 0 ]; then
  echo "--- program messages"
  cat "$work/runs.log"
fi
exit $status
