# Launcher file merge benchmark: built with everything, run by hand (not a ctest test). Measured on
# Linux only, where Google Benchmark is installed.
if(NOT WIN32)
  find_package(benchmark REQUIRED)
  add_executable(install_launcher_profile_benchmark ${CMAKE_CURRENT_SOURCE_DIR}/install/launcher_profile_benchmark.cpp)
  target_link_libraries(install_launcher_profile_benchmark PRIVATE zarnith_install benchmark::benchmark)
endif()

# The tests make jars and databases of their own. On Linux the headers are the system's.
if(WIN32)
  target_include_directories(install_tests SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE} ${ZARNITH_SQLITE_INCLUDE})
endif()
