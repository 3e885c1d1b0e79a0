#!/usr/bin/env bash
# Installs and builds everything the installer needs, once. Safe to run again: every step checks
# first and returns at once when its piece is already in place. With --windows it installs and
# builds instead what the Windows cross-build needs (mingw-w64, Wine, the libraries for Windows).
set -euo pipefail

CACHE="${ZARNITH_DEPS_CACHE:-$HOME/.cache/zarnith-deps}"
SDL_VERSION="3.2.10+ds-1"
SDL_DIR="$CACHE/sdl3-3.2.10"
SDL_STATIC_DIR="$CACHE/sdl3-3.2.10-static"
IMGUI_VERSION="1.92.2b+ds-1"
IMGUI_DIR="$CACHE/imgui-1.92.2b"
PIXELIFY_VERSION="5.3.0"
PIXELIFY_DIR="$CACHE/pixelify-sans-$PIXELIFY_VERSION"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# The Windows libraries are built from Debian 12's own source packages, the versions the Linux
# build uses from the binary packages.
GTEST_VERSION="1.12.1-0.2"
GTEST_MINGW_DIR="$CACHE/googletest-1.12.1-mingw"
DEFLATE_VERSION="1.14-1"
DEFLATE_MINGW_DIR="$CACHE/libdeflate-1.14-mingw"
SDL_MINGW_DIR="$CACHE/sdl3-3.2.10-mingw"

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev libdeflate-dev libsqlite3-dev libcurl4-openssl-dev libcurl4
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libdbus-1-dev libegl-dev libgl-dev
  xvfb xauth xdotool zenity imagemagick unzip zip jq python3 pngcheck
  clang libclang-rt-14-dev
  fonts-noto-core fonts-noto-extra fonts-dejavu-core python3-fonttools python3-brotli python3-pil
)
WINDOWS_APT_PACKAGES=(
  cmake ninja-build make dpkg-dev nlohmann-json3-dev libstb-dev g++-mingw-w64-x86-64-posix wine64
  fonts-noto-core fonts-noto-extra python3-fonttools python3-brotli python3-pil
)

die() { echo "bootstrap: $*" >&2; exit 1; }
say() { echo "bootstrap: $*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    die "need root (or sudo) to run: $*"; fi
}

apt_updated=0
apt_update() {
  [ "$apt_updated" = 1 ] && return 0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq || die "apt-get update failed"
  apt_updated=1
}

install_packages() { # package...
  local missing=() installed
  # One query for all packages keeps a second run fast.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/install ok installed/ {print $1}' || true)
  for p in "$@"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing Debian packages: ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || die "could not install Debian packages: ${missing[*]}"
}

# Source packages come from newer suites; the mirror is read from this machine's own APT setup.
debian_mirror() {
  local uri
  uri=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -E '/debian/?$' | head -n1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | grep -E '/debian/?$' | head -n1 || true)
  fi
  [ -n "$uri" ] || die "no Debian mirror found in the APT configuration (needed for the source packages)"
  echo "$uri"
}

add_source_suites() { # list-file suite...
  local list=$1 uri
  shift
  [ -f "$list" ] && return 0
  uri=$(debian_mirror)
  say "adding deb-src entries for $* from $uri"
  as_root tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: $*
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_updated=0
  apt_update
}

ensure_source_suites() {
  add_source_suites /etc/apt/sources.list.d/zarnith-src.sources trixie sid
  # The machine's own release, for the sources of what it ships as binary packages.
  local own
  own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$own" ] && add_source_suites /etc/apt/sources.list.d/zarnith-src-own.sources "$own"
  return 0
}

fetch_source() { # package version destination
  local pkg=$1 ver=$2 dest=$3 work
  work=$(mktemp -d)
  ( cd "$work" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null 2>&1 ) || {
    ensure_source_suites
    ( cd "$work" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null ) \
      || die "could not download the Debian source package $pkg $ver"
  }
  ( cd "$work" && dpkg-source -x --skip-patches ./*.dsc src >/dev/null ) || die "could not unpack $pkg $ver"
  rm -rf "$dest.part" && mv "$work/src" "$dest.part" && rm -rf "$work"
}

system_sdl3() {
  pkg-config --exists 'sdl3 >= 3.2.0' 2>/dev/null
}

build_sdl3() {
  system_sdl3 && return 0
  [ -f "$SDL_DIR/.done" ] && return 0
  say "building SDL3 $SDL_VERSION into $SDL_DIR (about a minute and a half)"
  mkdir -p "$CACHE"
  rm -rf "$SDL_DIR" "$SDL_DIR.src.part"
  fetch_source libsdl3 "$SDL_VERSION" "$SDL_DIR.src"
  cmake -S "$SDL_DIR.src.part" -B "$SDL_DIR.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$SDL_DIR" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=OFF -DSDL_SHARED=ON \
    >/dev/null || die "SDL3 configure failed"
  cmake --build "$SDL_DIR.build" >/dev/null || die "SDL3 build failed"
  cmake --install "$SDL_DIR.build" >/dev/null || die "SDL3 install failed"
  rm -rf "$SDL_DIR.build" "$SDL_DIR.src.part"
  touch "$SDL_DIR/.done"
}

# The release executable carries SDL inside it. SDL still opens X11, Wayland, GL, D-Bus and the
# dialog helpers at run time, so the static library needs nothing more of the player's system than
# the shared one does. Built position-independent for the position-independent executable, with
# its source path mapped away so that release builds do not depend on where the cache lives.
build_sdl3_static() {
  [ -f "$SDL_STATIC_DIR/.done" ] && return 0
  say "building SDL3 $SDL_VERSION as a static library into $SDL_STATIC_DIR (about a minute and a half)"
  mkdir -p "$CACHE"
  rm -rf "$SDL_STATIC_DIR" "$SDL_STATIC_DIR.src.part" "$SDL_STATIC_DIR.build"
  fetch_source libsdl3 "$SDL_VERSION" "$SDL_STATIC_DIR.src"
  local src="$SDL_STATIC_DIR.src.part"
  cmake -S "$src" -B "$SDL_STATIC_DIR.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$SDL_STATIC_DIR" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=sdl3 -ffile-prefix-map=$SDL_STATIC_DIR.build=sdl3-build" \
    >/dev/null || die "static SDL3 configure failed"
  cmake --build "$SDL_STATIC_DIR.build" >/dev/null || die "static SDL3 build failed"
  cmake --install "$SDL_STATIC_DIR.build" >/dev/null || die "static SDL3 install failed"
  rm -rf "$SDL_STATIC_DIR.build" "$src"
  touch "$SDL_STATIC_DIR/.done"
}

fetch_imgui() {
  [ -f "$IMGUI_DIR/.done" ] && return 0
  say "fetching Dear ImGui $IMGUI_VERSION into $IMGUI_DIR"
  mkdir -p "$CACHE"
  rm -rf "$IMGUI_DIR" "$IMGUI_DIR.part"
  fetch_source imgui "$IMGUI_VERSION" "$IMGUI_DIR"
  mv "$IMGUI_DIR.part" "$IMGUI_DIR"
  [ -f "$IMGUI_DIR/imgui.cpp" ] && [ -f "$IMGUI_DIR/backends/imgui_impl_sdl3.cpp" ] \
    || die "Dear ImGui source package lacks imgui.cpp or the SDL3 backend"
  touch "$IMGUI_DIR/.done"
}

fetch_pixelify() {
  [ -f "$PIXELIFY_DIR/.done" ] && return 0
  command -v npm >/dev/null || die "npm is needed to fetch the Pixelify Sans font"
  say "fetching @fontsource/pixelify-sans $PIXELIFY_VERSION"
  local work
  work=$(mktemp -d)
  ( cd "$work" && npm pack --silent "@fontsource/pixelify-sans@$PIXELIFY_VERSION" >/dev/null ) \
    || die "could not download @fontsource/pixelify-sans $PIXELIFY_VERSION from the npm registry"
  mkdir -p "$work/x" && tar -xzf "$work"/*.tgz -C "$work/x"
  rm -rf "$PIXELIFY_DIR" && mkdir -p "$CACHE" && mv "$work/x/package" "$PIXELIFY_DIR" && rm -rf "$work"
  touch "$PIXELIFY_DIR/.done"
}

# GoogleTest for the Windows test programs, static, with the project's toolchain file.
build_gtest_mingw() {
  [ -f "$GTEST_MINGW_DIR/.done" ] && return 0
  say "building GoogleTest $GTEST_VERSION for Windows into $GTEST_MINGW_DIR"
  mkdir -p "$CACHE"
  rm -rf "$GTEST_MINGW_DIR" "$GTEST_MINGW_DIR.src.part" "$GTEST_MINGW_DIR.build"
  fetch_source googletest "$GTEST_VERSION" "$GTEST_MINGW_DIR.src"
  cmake -S "$GTEST_MINGW_DIR.src.part" -B "$GTEST_MINGW_DIR.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$GTEST_MINGW_DIR" \
    -DBUILD_SHARED_LIBS=OFF >/dev/null || die "GoogleTest for Windows: configure failed"
  cmake --build "$GTEST_MINGW_DIR.build" >/dev/null || die "GoogleTest for Windows: build failed"
  cmake --install "$GTEST_MINGW_DIR.build" >/dev/null || die "GoogleTest for Windows: install failed"
  rm -rf "$GTEST_MINGW_DIR.build" "$GTEST_MINGW_DIR.src.part"
  touch "$GTEST_MINGW_DIR/.done"
}

# libdeflate 1.14 builds with its own Makefile, which knows mingw-w64 from the compiler's name.
build_deflate_mingw() {
  [ -f "$DEFLATE_MINGW_DIR/.done" ] && return 0
  say "building libdeflate $DEFLATE_VERSION for Windows into $DEFLATE_MINGW_DIR"
  mkdir -p "$CACHE"
  rm -rf "$DEFLATE_MINGW_DIR" "$DEFLATE_MINGW_DIR.src.part"
  fetch_source libdeflate "$DEFLATE_VERSION" "$DEFLATE_MINGW_DIR.src"
  local src="$DEFLATE_MINGW_DIR.src.part"
  # For mingw-w64 its static library is called libdeflatestatic.lib; installed under the usual name.
  make -C "$src" -s -j"$(nproc)" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
    CFLAGS="-O2 -ffile-prefix-map=$src=libdeflate" libdeflatestatic.lib >/dev/null \
    || die "libdeflate for Windows: build failed"
  mkdir -p "$DEFLATE_MINGW_DIR/include" "$DEFLATE_MINGW_DIR/lib"
  cp "$src/libdeflate.h" "$DEFLATE_MINGW_DIR/include/" && cp "$src/libdeflatestatic.lib" "$DEFLATE_MINGW_DIR/lib/libdeflate.a" \
    || die "libdeflate for Windows: install failed"
  rm -rf "$src"
  touch "$DEFLATE_MINGW_DIR/.done"
}

# SDL3 for Windows, static, from the same source package as the Linux build. Debian's "+ds"
# source leaves out the precompiled Direct3D shader headers, so the Direct3D renderers and SDL's
# GPU API (which needs them too) are off: the Windows build draws through OpenGL or SDL's software
# renderer. The source and build paths are mapped away for reproducible release builds.
build_sdl3_mingw() {
  [ -f "$SDL_MINGW_DIR/.done" ] && return 0
  say "building SDL3 $SDL_VERSION for Windows into $SDL_MINGW_DIR (about three minutes)"
  mkdir -p "$CACHE"
  rm -rf "$SDL_MINGW_DIR" "$SDL_MINGW_DIR.src.part" "$SDL_MINGW_DIR.build"
  fetch_source libsdl3 "$SDL_VERSION" "$SDL_MINGW_DIR.src"
  local src="$SDL_MINGW_DIR.src.part"
  cmake -S "$src" -B "$SDL_MINGW_DIR.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$SDL_MINGW_DIR" \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_GPU=OFF \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=sdl3 -ffile-prefix-map=$SDL_MINGW_DIR.build=sdl3-build" \
    >/dev/null || die "SDL3 for Windows: configure failed"
  cmake --build "$SDL_MINGW_DIR.build" >/dev/null || die "SDL3 for Windows: build failed"
  cmake --install "$SDL_MINGW_DIR.build" >/dev/null || die "SDL3 for Windows: install failed"
  rm -rf "$SDL_MINGW_DIR.build" "$src"
  touch "$SDL_MINGW_DIR/.done"
}

if [ "${1:-}" = "--windows" ]; then
  install_packages "${WINDOWS_APT_PACKAGES[@]}"
  build_gtest_mingw
  build_deflate_mingw
  build_sdl3_mingw
  # The window's parts that are not platform code: Dear ImGui's sources and the embedded font.
  fetch_imgui
  fetch_pixelify
  exit 0
fi

install_packages "${APT_PACKAGES[@]}"
build_sdl3
build_sdl3_static
fetch_imgui
fetch_pixelify
