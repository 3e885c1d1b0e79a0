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
SQLITE_VERSION="3.40.1-2+deb12u2"
SQLITE_MINGW_DIR="$CACHE/sqlite-3.40.1-mingw"
SODIUM_VERSION="1.0.18-1+deb12u1"
SODIUM_MINGW_DIR="$CACHE/libsodium-1.0.18-mingw"

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev libdeflate-dev libsqlite3-dev libsodium-dev libcurl4-openssl-dev libcurl4
  minisign # the tests sign release lists as the publisher does
  libcurl3-gnutls openssl tinyproxy # both libcurl flavours, test certificates and a real proxy for the network tests
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libdbus-1-dev libegl-dev libgl-dev
  xvfb xauth xdotool zenity imagemagick unzip zip jq python3 pngcheck
  clang libclang-rt-14-dev gettext
  openjdk-17-jre-headless # the real Java the server destination's Java check is tested against
  fonts-noto-core fonts-noto-extra fonts-dejavu-core fonts-wqy-microhei python3-fonttools python3-brotli python3-pil
)
WINDOWS_APT_PACKAGES=(
  cmake ninja-build make dpkg-dev nlohmann-json3-dev libstb-dev g++-mingw-w64-x86-64-posix wine64
  gcc tcl # SQLite's generators run on this machine
  make autoconf automake libtool # libsodium's build: Debian's source is the tagged tree, without configure
  minisign # the Windows tests sign release lists as the publisher does
  gettext # the message catalogs are compiled on this machine
  fonts-noto-core fonts-noto-extra fonts-wqy-microhei python3-fonttools python3-brotli python3-pil # the embedded fonts and the icon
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

fetch_source() { # package version destination [patched]
  local pkg=$1 ver=$2 dest=$3 patches=--skip-patches work
  [ "${4:-}" = patched ] && patches=""
  work=$(mktemp -d)
  ( cd "$work" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null 2>&1 ) || {
    ensure_source_suites
    ( cd "$work" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null ) \
      || die "could not download the Debian source package $pkg $ver"
  }
  ( cd "$work" && dpkg-source -x $patches ./*.dsc src >/dev/null ) || die "could not unpack $pkg $ver"
  rm -rf "$dest.part" && mv "$work/src" "$dest.part" && rm -rf "$work"
}

system_sdl3() {
  pkg-config --exists 'sdl3 >= 3.2.0' 2>/dev/null
}

# SDL3 from Debian's source package into `dir`, built with the given extra CMake options. The
# source path is mapped away, so that builds do not depend on where the cache lives.
build_sdl3_into() { # dir description cmake-option...
  local dir=$1 what=$2
  shift 2
  [ -f "$dir/.done" ] && return 0
  say "building SDL3 $SDL_VERSION$what into $dir (about a minute and a half)"
  mkdir -p "$CACHE"
  rm -rf "$dir" "$dir.src.part" "$dir.build"
  fetch_source libsdl3 "$SDL_VERSION" "$dir.src"
  local src="$dir.src.part"
  cmake -S "$src" -B "$dir.build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=sdl3 -ffile-prefix-map=$dir.build=sdl3-build" "$@" \
    >/dev/null || die "SDL3$what: configure failed"
  cmake --build "$dir.build" >/dev/null || die "SDL3$what: build failed"
  cmake --install "$dir.build" >/dev/null || die "SDL3$what: install failed"
  rm -rf "$dir.build" "$src"
  touch "$dir/.done"
}

build_sdl3() {
  system_sdl3 && return 0
  build_sdl3_into "$SDL_DIR" "" -DSDL_STATIC=OFF -DSDL_SHARED=ON
}

# The release executable carries SDL inside it. SDL still opens X11, Wayland, GL, D-Bus and the
# dialog helpers at run time, so the static library needs nothing more of the player's system than
# the shared one does. Built position-independent for the position-independent executable.
build_sdl3_static() {
  build_sdl3_into "$SDL_STATIC_DIR" " as a static library" -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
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
# renderer.
build_sdl3_mingw() {
  build_sdl3_into "$SDL_MINGW_DIR" " for Windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_GPU=OFF
}

# SQLite's source tree is turned into its one-file amalgamation by its own generators, run here
# (they need tclsh and the machine's C compiler); only that file is compiled for Windows.
build_sqlite_mingw() {
  [ -f "$SQLITE_MINGW_DIR/.done" ] && return 0
  say "building SQLite $SQLITE_VERSION for Windows into $SQLITE_MINGW_DIR"
  mkdir -p "$CACHE"
  rm -rf "$SQLITE_MINGW_DIR" "$SQLITE_MINGW_DIR.src.part"
  fetch_source sqlite3 "$SQLITE_VERSION" "$SQLITE_MINGW_DIR.src"
  local src="$SQLITE_MINGW_DIR.src.part"
  mkdir -p "$src/generated"
  ( cd "$src/generated" && ../configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null ) \
    || die "SQLite for Windows: generating the amalgamation failed"
  # Extensions are never loaded; the database is only ever read.
  x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -ffile-prefix-map="$src=sqlite" -c "$src/generated/sqlite3.c" -o "$src/generated/sqlite3.o" \
    || die "SQLite for Windows: build failed"
  mkdir -p "$SQLITE_MINGW_DIR/include" "$SQLITE_MINGW_DIR/lib"
  x86_64-w64-mingw32-ar rcs "$SQLITE_MINGW_DIR/lib/libsqlite3.a" "$src/generated/sqlite3.o" \
    && cp "$src/generated/sqlite3.h" "$SQLITE_MINGW_DIR/include/" || die "SQLite for Windows: install failed"
  rm -rf "$src"
  touch "$SQLITE_MINGW_DIR/.done"
}

# libsodium for Windows, static, from the source package of the Linux build's libsodium-dev, with
# Debian's patches (its security fixes) applied as in the binary package.
build_sodium_mingw() {
  [ -f "$SODIUM_MINGW_DIR/.done" ] && return 0
  say "building libsodium $SODIUM_VERSION for Windows into $SODIUM_MINGW_DIR"
  mkdir -p "$CACHE"
  rm -rf "$SODIUM_MINGW_DIR" "$SODIUM_MINGW_DIR.src.part"
  fetch_source libsodium "$SODIUM_VERSION" "$SODIUM_MINGW_DIR.src" patched
  local src="$SODIUM_MINGW_DIR.src.part"
  ( cd "$src" && autoreconf -fi >/dev/null 2>&1 && ./configure --host=x86_64-w64-mingw32 --prefix="$SODIUM_MINGW_DIR" --disable-shared --enable-static \
      --disable-ssp --with-pic=no CC=x86_64-w64-mingw32-gcc-posix \
      CFLAGS="-O2 -ffile-prefix-map=$src=libsodium" >/dev/null \
    && make -s -j"$(nproc)" >/dev/null && make -s install >/dev/null ) \
    || die "libsodium for Windows: build failed"
  rm -rf "$src"
  touch "$SODIUM_MINGW_DIR/.done"
}

if [ "${1:-}" = "--windows" ]; then
  install_packages "${WINDOWS_APT_PACKAGES[@]}"
  build_gtest_mingw
  build_deflate_mingw
  build_sqlite_mingw
  build_sodium_mingw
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
