# The process tests start this program under the names of the programs they stand in for.
if(WIN32)
  add_executable(launchers_stand_in ${CMAKE_CURRENT_SOURCE_DIR}/launchers/stand_in_windows.cpp)
  target_link_options(launchers_stand_in PRIVATE -municode)
  add_dependencies(launchers_tests launchers_stand_in)
  target_compile_definitions(launchers_tests PRIVATE ZARNITH_STAND_IN="$<TARGET_FILE:launchers_stand_in>")
endif()
