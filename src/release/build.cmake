# Release lists are signed with minisign's Ed25519 keys and checked with libsodium (Debian:
# libsodium-dev; for Windows, built into the cache by tools/bootstrap.sh --windows). The static
# archive is linked, so that the program needs nothing beyond the system's libraries at run time.
find_path(ZARNITH_SODIUM_INCLUDE sodium.h)
find_library(ZARNITH_SODIUM_STATIC NAMES libsodium.a)
if(NOT ZARNITH_SODIUM_INCLUDE OR NOT ZARNITH_SODIUM_STATIC)
  message(FATAL_ERROR "libsodium is missing (Debian package libsodium-dev): run tools/bootstrap.sh")
endif()
target_include_directories(zarnith_release SYSTEM PRIVATE ${ZARNITH_SODIUM_INCLUDE})
target_link_libraries(zarnith_release PRIVATE ${ZARNITH_SODIUM_STATIC})
# The static archive's functions are not marked for import.
target_compile_definitions(zarnith_release PRIVATE SODIUM_STATIC)

# A test build also trusts the tests' own key, read from the tests' copy of its public half.
if(ZARNITH_TEST_BUILD)
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/data/keys/test-key.pub ZARNITH_TEST_KEY REGEX "^RW")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/release/test_build.cpp TARGET_DIRECTORY zarnith_release
    PROPERTIES COMPILE_DEFINITIONS "ZARNITH_TEST_KEY=\"${ZARNITH_TEST_KEY}\"")
endif()
