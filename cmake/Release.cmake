# The release executable: one file a player downloads and runs. SDL and the C++ runtime are linked
# in; glibc stays shared (its loader, libc, libm, libdl, libpthread, librt are on every system).
# On Windows winpthread is linked in too (cmake/mingw-w64.cmake), and only system DLLs remain.
# Two builds of the same commit give the same bytes, wherever the checkout and the cache live.
set(CMAKE_BUILD_TYPE Release)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# No RUNPATH into a build machine's folders.
set(CMAKE_SKIP_RPATH ON)

add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
  -ffile-prefix-map=${ZARNITH_DEPS_CACHE}=deps)
# Each function and object in its own section, so that the linker drops what nothing calls.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-static-libstdc++ -static-libgcc -s -Wl,--gc-sections)

if(WIN32)
  # The PE header's link time would make two builds of one commit differ.
  add_link_options(-Wl,--no-insert-timestamp)
  function(zarnith_release_link target)
    target_link_libraries(${target} PRIVATE zarnith_main)
  endfunction()
  return()
endif()

# The unwinder linked in from GCC calls glibc's _dl_find_object (glibc 2.35), and the static C++
# runtime refers to arc4random (glibc 2.36); the release executable answers those calls itself
# (src/main/object_lookup_posix.cpp, src/main/entropy_posix.cpp) so that it starts on glibc 2.34.
function(zarnith_release_link target)
  target_link_libraries(${target} PRIVATE zarnith_main)
  target_link_options(${target} PRIVATE
    -Wl,--wrap=_dl_find_object -Wl,--undefined=__wrap__dl_find_object
    -Wl,--wrap=arc4random -Wl,--undefined=__wrap_arc4random)
endfunction()
