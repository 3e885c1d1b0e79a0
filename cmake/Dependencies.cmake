# Finds what tools/bootstrap.sh installed or built. Built dependencies live in a cache outside the
# work tree so that every build directory (and every clone on this machine) reuses them.
if(DEFINED ENV{ZARNITH_DEPS_CACHE})
  set(ZARNITH_DEPS_CACHE "$ENV{ZARNITH_DEPS_CACHE}" CACHE PATH "Built dependencies")
else()
  set(ZARNITH_DEPS_CACHE "$ENV{HOME}/.cache/zarnith-deps" CACHE PATH "Built dependencies")
endif()

# Before any target: the release settings apply to the dependencies built here too.
if(ZARNITH_RELEASE)
  include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

if(WIN32)
  # The Windows build (cmake/mingw-w64.cmake): GoogleTest, libdeflate, SQLite, libsodium and a static SDL3
  # come from the cache, built for Windows by tools/bootstrap.sh --windows.
  foreach(dependency googletest-1.12.1-mingw libdeflate-1.14-mingw sqlite-3.40.1-mingw libsodium-1.0.18-mingw sdl3-3.2.10-mingw)
    if(NOT EXISTS ${ZARNITH_DEPS_CACHE}/${dependency}/.done)
      message(FATAL_ERROR "${dependency} is missing: run tools/bootstrap.sh --windows")
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${ZARNITH_DEPS_CACHE}/${dependency})
  endforeach()
  # nlohmann/json and stb are headers only. Their Linux packages would put the system's include
  # folder on the Windows compiler's path, so only their own folders are reached, through links
  # in the build tree.
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json is missing (Debian package nlohmann-json3-dev): run tools/bootstrap.sh --windows")
  endif()
  if(NOT EXISTS /usr/include/stb/stb_image.h)
    message(FATAL_ERROR "stb is missing (Debian package libstb-dev): run tools/bootstrap.sh --windows")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/headers)
  file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/headers/nlohmann SYMBOLIC)
  file(CREATE_LINK /usr/include/stb ${CMAKE_BINARY_DIR}/headers/stb SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/headers)
  add_library(zarnith_stb INTERFACE)
  target_include_directories(zarnith_stb SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/headers/stb)
  # SDL is always linked in on Windows: a player's machine has no SDL3.dll.
  find_package(SDL3 3.2 CONFIG COMPONENTS SDL3-static PATHS ${ZARNITH_DEPS_CACHE}/sdl3-3.2.10-mingw NO_DEFAULT_PATH)
  if(NOT TARGET SDL3::SDL3-static)
    message(FATAL_ERROR "SDL3 for Windows is missing: run tools/bootstrap.sh --windows")
  endif()
  set(ZARNITH_SDL SDL3::SDL3-static)
elseif(ZARNITH_RELEASE)
  # The release executable carries SDL inside it: the static library bootstrap built.
  find_package(SDL3 3.2 CONFIG COMPONENTS SDL3-static PATHS ${ZARNITH_DEPS_CACHE}/sdl3-3.2.10-static NO_DEFAULT_PATH)
  if(NOT TARGET SDL3::SDL3-static)
    message(FATAL_ERROR "SDL3's static library is missing: run tools/bootstrap.sh")
  endif()
  set(ZARNITH_SDL SDL3::SDL3-static)
else()
  # A system SDL3 wins; otherwise the one bootstrap built from Debian's source package.
  find_package(SDL3 3.2 CONFIG QUIET)
  if(NOT SDL3_FOUND)
    find_package(SDL3 3.2 CONFIG PATHS ${ZARNITH_DEPS_CACHE}/sdl3-3.2.10 NO_DEFAULT_PATH)
  endif()
  if(NOT SDL3_FOUND)
    message(FATAL_ERROR "SDL3 (3.2 or newer) is missing: run tools/bootstrap.sh")
  endif()
  set(ZARNITH_SDL SDL3::SDL3)
endif()

if(NOT WIN32)
  find_package(nlohmann_json 3.11 REQUIRED)

  find_path(ZARNITH_STB_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH)
  if(NOT ZARNITH_STB_DIR)
    message(FATAL_ERROR "stb_image.h is missing (Debian package libstb-dev): run tools/bootstrap.sh")
  endif()
  add_library(zarnith_stb INTERFACE)
  target_include_directories(zarnith_stb SYSTEM INTERFACE ${ZARNITH_STB_DIR})
endif()

# Dear ImGui is built with the application, from Debian's source package.
set(ZARNITH_IMGUI_DIR "${ZARNITH_DEPS_CACHE}/imgui-1.92.2b" CACHE PATH "Dear ImGui sources")
if(NOT EXISTS ${ZARNITH_IMGUI_DIR}/imgui.cpp)
  message(FATAL_ERROR "Dear ImGui 1.92.2b sources are missing at ${ZARNITH_IMGUI_DIR}: run tools/bootstrap.sh")
endif()
add_library(zarnith_imgui STATIC
  ${ZARNITH_IMGUI_DIR}/imgui.cpp
  ${ZARNITH_IMGUI_DIR}/imgui_draw.cpp
  ${ZARNITH_IMGUI_DIR}/imgui_tables.cpp
  ${ZARNITH_IMGUI_DIR}/imgui_widgets.cpp
  ${ZARNITH_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${ZARNITH_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp)
target_include_directories(zarnith_imgui SYSTEM PUBLIC ${ZARNITH_IMGUI_DIR} ${ZARNITH_IMGUI_DIR}/backends)
target_compile_definitions(zarnith_imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
target_link_libraries(zarnith_imgui PUBLIC ${ZARNITH_SDL})
