# The test server computes artifact digests for the release lists it serves.
target_link_libraries(zarnith_test_support PUBLIC zarnith_net)

# SHA-256 throughput benchmark: built with everything, run by hand (not a ctest test).
if(WIN32)
  return()
endif()
find_package(benchmark REQUIRED)
add_executable(net_sha256_benchmark ${CMAKE_CURRENT_SOURCE_DIR}/net/sha256_benchmark.cpp)
target_link_libraries(net_sha256_benchmark PRIVATE zarnith_net zarnith_test_support benchmark::benchmark)
