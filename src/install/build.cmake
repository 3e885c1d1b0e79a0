# The packages' CRC-32 comes from libdeflate (Debian: libdeflate-dev), linked as its static
# archive like the host's PNG writer does.
find_path(ZARNITH_LIBDEFLATE_INCLUDE libdeflate.h)
find_library(ZARNITH_LIBDEFLATE_STATIC NAMES libdeflate.a)
if(NOT ZARNITH_LIBDEFLATE_INCLUDE OR NOT ZARNITH_LIBDEFLATE_STATIC)
  message(FATAL_ERROR "libdeflate is missing (Debian package libdeflate-dev): run tools/bootstrap.sh")
endif()
target_include_directories(zarnith_install SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE})
target_link_libraries(zarnith_install PRIVATE ${ZARNITH_LIBDEFLATE_STATIC})
