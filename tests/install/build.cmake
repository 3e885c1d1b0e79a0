# Launcher file merge benchmark: built with everything, run by hand (not a ctest test). Measured on
# Linux only, where Google Benchmark is installed.
if(NOT WIN32)
  find_package(benchmark REQUIRED)
  add_executable(install_launcher_profile_benchmark ${CMAKE_CURRENT_SOURCE_DIR}/install/launcher_profile_benchmark.cpp)
  target_link_libraries(install_launcher_profile_benchmark PRIVATE zarnith_install benchmark::benchmark)
endif()

# The process tests start this program under the names of the programs they stand in for.
if(WIN32)
  add_executable(install_stand_in ${CMAKE_CURRENT_SOURCE_DIR}/install/stand_in_windows.cpp)
  target_link_options(install_stand_in PRIVATE -municode)
  add_dependencies(install_tests install_stand_in)
  target_compile_definitions(install_tests PRIVATE ZARNITH_STAND_IN="$<TARGET_FILE:install_stand_in>")
endif()
