# The test server computes artifact digests for the release lists it serves.
target_link_libraries(zarnith_test_support PUBLIC zarnith_net)
