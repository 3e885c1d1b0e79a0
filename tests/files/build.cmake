# The tests make jars of their own. On Linux the headers are the system's.
if(WIN32)
  target_include_directories(files_tests SYSTEM PRIVATE ${ZARNITH_LIBDEFLATE_INCLUDE})
endif()
