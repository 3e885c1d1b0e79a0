#!/usr/bin/env bash
# Installs and builds everything the installer needs, once. Safe to run again: every step checks
# first and returns at once when its piece is already in place.
set -euo pipefail

CACHE="${ZARNITH_DEPS_CACHE:-$HOME/.cache/zarnith-deps}"
SDL_VERSION="3.2.10+ds-1"
SDL_DIR="$CACHE/sdl3-3.2.10"
SDL_STATIC_DIR="$CACHE/sdl3-3.2.10-static"
IMGUI_VERSION="1.92.2b+ds-1"
IMGUI_DIR="$CACHE/imgui-1.92.2b"
PIXELIFY_VERSION="5.3.0"
PIXELIFY_DIR="$CACHE/pixelify-sans-$PIXELIFY_VERSION"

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

install_packages() {
  local missing=() installed
  # One query for all packages keeps a second run fast.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${APT_PACKAGES[@]}" 2>/dev/null | awk '/install ok installed/ {print $1}' || true)
  for p in "${APT_PACKAGES[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing Debian packages: ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || die "could not install Debian packages: ${missing[*]}"
}

# Source packages come from newer suites; the mirror is read from this machine's own APT setup.
ensure_source_suites() {
  local list=/etc/apt/sources.list.d/zarnith-src.sources
  [ -f "$list" ] && return 0
  local uri
  uri=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' | grep -E '/debian/?$' | head -n1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' | grep -E '/debian/?$' | head -n1 || true)
  fi
  [ -n "$uri" ] || die "no Debian mirror found in the APT configuration (needed for SDL3 and Dear ImGui sources)"
  say "adding deb-src entries for trixie and sid from $uri"
  as_root tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: trixie sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_updated=0
  apt_update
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

install_packages
build_sdl3
build_sdl3_static
fetch_imgui
fetch_pixelify
