# The ZIP reader inflates with libdeflate (Debian: libdeflate-dev). Its static archive is linked,
# so that the program needs nothing beyond glibc's libraries at run time.
find_path(ZARNITH_LIBDEFLATE_INCLUDE libdeflate.h)
find_library(ZARNITH_LIBDEFLATE_STATIC NAMES libdeflate.a)
if(NOT ZARNITH_LIBDEFLATE_INCLUDE OR NOT ZARNITH_LIBDEFLATE_STATIC)
  message(FATAL_ERROR "libdeflate is missing (Debian package libdeflate-dev): run tools/bootstrap.sh")
endif()
target_include_directories(zarnith_files SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE})
target_link_libraries(zarnith_files PRIVATE ${ZARNITH_LIBDEFLATE_STATIC})
if(WIN32)
  # The random names of temporaries.
  target_link_libraries(zarnith_files PRIVATE bcrypt)
endif()
