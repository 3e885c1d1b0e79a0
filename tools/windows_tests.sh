#!/usr/bin/env bash
# Builds the Windows test programs and the Windows program with mingw-w64 in build-windows/ (or the
# folder given as $1) and runs them under Wine, in a fresh Wine prefix that is removed afterwards:
# the test programs, then the program itself next to the Linux program of build/ (built if
# missing). Installs what is missing first (tools/bootstrap.sh --windows). Prints the time of each
# stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

started=$SECONDS
stage() { # name command...
  local name=$1 begin=$SECONDS
  shift
  "$@"
  echo "windows_tests: $name took $((SECONDS - begin)) s" >&2
}

cross_build() {
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  fi
  cmake --build "$dir"
}

linux_build() {
  "$root/tools/bootstrap.sh"
  if [ ! -f "$root/build/build.ninja" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  fi
  cmake --build "$root/build" --target zarnith-installer
}

stage "installing and building the dependencies" "$root/tools/bootstrap.sh" --windows
stage "the cross-build" cross_build
stage "the Linux program to compare with" linux_build

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would offer to fetch them.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
stage "creating the Wine prefix" "$wine" wineboot --init
# ctest starts each program through Wine (the toolchain file's emulator).
# A program that hangs under Wine fails on its own instead of holding up the whole run.
stage "the tests under Wine" ctest --test-dir "$dir" --output-on-failure -j2 --timeout 600
stage "the program under Wine" timeout 600 bash "$root/tests/dist/wine_program_test.sh" \
  "$root/build/zarnith-installer" "$dir/zarnith-installer.exe"
echo "windows_tests: all stages took $((SECONDS - started)) s" >&2
