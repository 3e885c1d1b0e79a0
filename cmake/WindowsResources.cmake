# The Windows program's resources (cmake/windows/): the manifest, the icon made from the
# project's own art at build time (tools/make_icon.py), and the version information. The
# resource compiler writes no dates into them.
find_program(ZARNITH_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(zarnith_windows_resources target)
  set(dir ${CMAKE_BINARY_DIR}/windows)
  set(ZARNITH_MANIFEST ${dir}/installer.manifest)
  set(ZARNITH_ICON ${dir}/installer.ico)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/installer.manifest.in ${ZARNITH_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/installer.rc.in ${dir}/installer.rc @ONLY)
  add_custom_command(OUTPUT ${ZARNITH_ICON}
    COMMAND ${ZARNITH_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${CMAKE_SOURCE_DIR}/assets/icon.png ${ZARNITH_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${CMAKE_SOURCE_DIR}/assets/icon.png
    COMMENT "Building the program icon" VERBATIM)
  target_sources(${target} PRIVATE ${dir}/installer.rc)
  set_source_files_properties(${dir}/installer.rc PROPERTIES OBJECT_DEPENDS "${ZARNITH_ICON};${ZARNITH_MANIFEST}")
endfunction()
