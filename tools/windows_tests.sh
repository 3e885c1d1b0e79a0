#!/usr/bin/env bash
# Builds the Windows test programs with mingw-w64 in build-windows/ (or the folder given as $1), and
# the Windows program (the release build's, see below), and runs them under Wine, in a fresh Wine
# prefix that is removed afterwards: the test programs, the program itself next to the Linux
# program of build/ (built if missing), then headless installations into every destination, some
# killed in the middle. Installs what is missing first (tools/bootstrap.sh --windows). Prints the
# time of each stage.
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

# The test programs only: the window's layers are built for Windows once, with the program below.
cross_build() {
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  fi
  local targets
  targets=$(cmake --build "$dir" --target help | sed -nE 's/^([a-z_]+_(tests|stand_in)): .*/\1/p')
  [ -n "$targets" ] || { echo "windows_tests: no test programs in $dir" >&2; return 1; }
  # shellcheck disable=SC2086 # one target per word
  cmake --build "$dir" --target $targets
}

# The program is the release build's when scripts/release has set one up (CI's first stage has
# built it): that is the executable players get, and it spares a second build of the whole window
# for Windows. Otherwise it is built here beside the tests.
program_dir=$dir
[ -f "$root/build-release-windows/build.ninja" ] && program_dir=$root/build-release-windows
program_build() {
  if [ ! -f "$program_dir/build.ninja" ]; then
    cmake -S "$root" -B "$program_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  fi
  # Dated as scripts/release dates it, should the release tree need a rebuild here.
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)} \
    cmake --build "$program_dir" --target zarnith-installer
}

# The Linux program is already built when build/ has it; bootstrap only runs when it is not.
linux_build() {
  if [ ! -f "$root/build/build.ninja" ]; then
    "$root/tools/bootstrap.sh"
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  fi
  cmake --build "$root/build" --target zarnith-installer
}

stage "installing and building the dependencies" "$root/tools/bootstrap.sh" --windows
stage "the cross-build of the tests" cross_build
stage "the Windows program ($program_dir)" program_build
stage "the Linux program to compare with" linux_build

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zarnith-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# The installer's record of accepted release lists lives under %LOCALAPPDATA%, which Wine takes
# from the prefix's user profile whatever the Unix environment says: with a prefix of this run's
# own, every run starts with an empty record.
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would offer to fetch them.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
stage "creating the Wine prefix" "$wine" wineboot --init
# ctest starts each program through Wine (the toolchain file's emulator).
# A program that hangs under Wine fails on its own instead of holding up the whole run.
stage "the tests under Wine" ctest --test-dir "$dir" --output-on-failure -j2 --timeout 600
stage "the program under Wine" timeout 600 bash "$root/tests/dist/wine_program_test.sh" \
  "$root/build/zarnith-installer" "$program_dir/zarnith-installer.exe"
stage "installations under Wine" timeout 900 bash "$root/tests/dist/wine_install_test.sh" \
  "$program_dir/zarnith-installer.exe" "$dir/tests/launchers_stand_in.exe"
echo "windows_tests: all stages took $((SECONDS - started)) s" >&2
