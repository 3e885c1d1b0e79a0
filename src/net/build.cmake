# The SHA extensions form of SHA-256 needs its instructions enabled in its own file only;
# the rest of the program must run on any x86-64 processor.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/net/sha256_x86.cpp
    TARGET_DIRECTORY zarnith_net
    PROPERTIES COMPILE_OPTIONS "-msha;-msse4.1;-mssse3")
endif()
# The WinHTTP backend.
if(WIN32)
  target_link_libraries(zarnith_net PRIVATE winhttp)
endif()
