# Launcher file merge benchmark: built with everything, run by hand (not a ctest test).
find_package(benchmark REQUIRED)
add_executable(install_launcher_profile_benchmark ${CMAKE_CURRENT_SOURCE_DIR}/install/launcher_profile_benchmark.cpp)
target_link_libraries(install_launcher_profile_benchmark PRIVATE zarnith_install benchmark::benchmark)
