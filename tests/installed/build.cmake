# The tests make jars and databases of their own. On Linux the headers are the system's.
if(WIN32)
  target_include_directories(installed_tests SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE} ${ZARNITH_SQLITE_INCLUDE})
endif()
