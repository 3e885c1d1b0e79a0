# The ZIP reader inflates with libdeflate, and the Modrinth App's database is read with SQLite
# (Debian: libdeflate-dev, libsqlite3-dev). Both static archives are linked, so that the program
# needs nothing beyond glibc's libraries at run time.
find_path(ZARNITH_LIBDEFLATE_INCLUDE libdeflate.h)
find_library(ZARNITH_LIBDEFLATE_STATIC NAMES libdeflate.a)
find_path(ZARNITH_SQLITE_INCLUDE sqlite3.h)
find_library(ZARNITH_SQLITE_STATIC NAMES libsqlite3.a)
if(NOT ZARNITH_LIBDEFLATE_INCLUDE OR NOT ZARNITH_LIBDEFLATE_STATIC)
  message(FATAL_ERROR "libdeflate is missing (Debian package libdeflate-dev): run tools/bootstrap.sh")
endif()
if(NOT ZARNITH_SQLITE_INCLUDE OR NOT ZARNITH_SQLITE_STATIC)
  message(FATAL_ERROR "SQLite is missing (Debian package libsqlite3-dev): run tools/bootstrap.sh")
endif()
target_include_directories(zarnith_install SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE} ${ZARNITH_SQLITE_INCLUDE})
# SQLite calls the math library and, for its own extensions, dlopen.
target_link_libraries(zarnith_install PRIVATE ${ZARNITH_LIBDEFLATE_STATIC} ${ZARNITH_SQLITE_STATIC} m ${CMAKE_DL_LIBS})
if(WIN32)
  # Opening a package through its file association; the random names of temporaries.
  target_link_libraries(zarnith_install PRIVATE shell32 ole32 uuid bcrypt)
endif()
