# The Modrinth App's database is read with SQLite (Debian: libsqlite3-dev). Its static archive is
# linked, so that the program needs nothing beyond glibc's libraries at run time.
find_path(ZARNITH_SQLITE_INCLUDE sqlite3.h)
find_library(ZARNITH_SQLITE_STATIC NAMES libsqlite3.a)
if(NOT ZARNITH_SQLITE_INCLUDE OR NOT ZARNITH_SQLITE_STATIC)
  message(FATAL_ERROR "SQLite is missing (Debian package libsqlite3-dev): run tools/bootstrap.sh")
endif()
target_include_directories(zarnith_launchers SYSTEM PRIVATE ${ZARNITH_SQLITE_INCLUDE})
# SQLite calls the math library and, for its own extensions, dlopen.
target_link_libraries(zarnith_launchers PRIVATE ${ZARNITH_SQLITE_STATIC} m ${CMAKE_DL_LIBS})
if(WIN32)
  # The system's known folders; opening a package through its file association.
  target_link_libraries(zarnith_launchers PRIVATE shell32 ole32 uuid)
endif()
