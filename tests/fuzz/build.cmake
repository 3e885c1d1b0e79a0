# libFuzzer targets, one per parser of outside data: tests/fuzz/<name>_fuzz.cpp becomes <name>_fuzz.
# Only clang builds them, with ZARNITH_FUZZ=ON; tools/fuzz.sh configures such a build and runs them.
option(ZARNITH_FUZZ "Build the libFuzzer targets (clang; set ZARNITH_SANITIZE to include fuzzer-no-link)" OFF)
if(NOT ZARNITH_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZARNITH_FUZZ needs clang (CXX=clang++)")
endif()

set(zarnith_fuzz_libraries
  release_list zarnith_release
  installer_release zarnith_release
  minisign_signature zarnith_release
  url zarnith_release
  iso_time zarnith_release
  versions zarnith_release
  fabric_loader_list zarnith_install
  fabric_profile zarnith_install
  launcher_profile zarnith_install
  json_document zarnith_release
  prism_pack zarnith_install
  prism_config zarnith_launchers
  zip_reader zarnith_files
  launcher_listing zarnith_installed
  java_version zarnith_launchers
  server_folder zarnith_install
  mojang_meta zarnith_release
  kept_list zarnith_release
  modrinth_db zarnith_launchers
  # Only command_line.cpp of the start-up folder: its library would pull in every screen.
  command_line ${CMAKE_SOURCE_DIR}/src/main/command_line.cpp
  language zarnith_catalog)

add_custom_target(zarnith_fuzz)
# CMAKE_CURRENT_LIST_DIR: this file may be included from any folder.
file(GLOB zarnith_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
foreach(source ${zarnith_fuzz_sources})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${target})
  list(FIND zarnith_fuzz_libraries ${name} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "tests/fuzz/build.cmake: name the library (or source) ${target} fuzzes")
  endif()
  math(EXPR at "${at} + 1")
  list(GET zarnith_fuzz_libraries ${at} library)
  add_executable(${target} ${source})
  if(library MATCHES "\\.cpp$")
    target_sources(${target} PRIVATE ${library})
    set(library zarnith_options zarnith_gui zarnith_catalog) # its key names are Dear ImGui's
  endif()
  target_link_libraries(${target} PRIVATE ${library})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(zarnith_fuzz ${target})
endforeach()
# --help names the exit codes of an interruption, which the platform's interruption file states.
target_sources(command_line_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src/main/interruption_posix.cpp)
# Its messages, and --language, come from the catalog.
target_link_libraries(command_line_fuzz PRIVATE zarnith_catalog)
