# The message catalogs: each po/<code>.po is checked and compiled by msgfmt, the pseudo-language
# "qps" is made from the template, and all of them become one generated source of this library.
find_program(ZARNITH_MSGFMT msgfmt REQUIRED)
find_program(ZARNITH_MSGEN msgen REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(catalog_dir ${CMAKE_BINARY_DIR}/catalog)
file(GLOB catalog_po CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(catalog_pairs)
set(catalog_mo)
foreach(po IN LISTS catalog_po)
  get_filename_component(code ${po} NAME_WE)
  add_custom_command(OUTPUT ${catalog_dir}/${code}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${catalog_dir}
    COMMAND ${ZARNITH_MSGFMT} --check --strict -o ${catalog_dir}/${code}.mo ${po}
    DEPENDS ${po} COMMENT "Checking and compiling the catalog ${code}" VERBATIM)
  list(APPEND catalog_pairs ${code}=${catalog_dir}/${code}.mo)
  list(APPEND catalog_mo ${catalog_dir}/${code}.mo)
endforeach()

set(template ${CMAKE_SOURCE_DIR}/po/zarnith.pot)
add_custom_command(OUTPUT ${catalog_dir}/qps.mo
  COMMAND ${CMAKE_COMMAND} -E make_directory ${catalog_dir}
  COMMAND sh -c "\"$0\" --no-wrap \"$1\" | \"$2\" \"$3\" > \"$4\"" ${ZARNITH_MSGEN} ${template}
    ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/pseudo_po.py ${catalog_dir}/qps.po
  COMMAND ${ZARNITH_MSGFMT} --check --strict -o ${catalog_dir}/qps.mo ${catalog_dir}/qps.po
  DEPENDS ${template} ${CMAKE_SOURCE_DIR}/tools/pseudo_po.py
  COMMENT "Making the pseudo-language catalog" VERBATIM)
list(APPEND catalog_pairs qps=${catalog_dir}/qps.mo)
list(APPEND catalog_mo ${catalog_dir}/qps.mo)

add_custom_command(OUTPUT ${catalog_dir}/catalog_data.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/catalog_to_cpp.py ${catalog_dir}/catalog_data.cpp ${catalog_pairs}
  DEPENDS ${catalog_mo} ${CMAKE_SOURCE_DIR}/tools/catalog_to_cpp.py
  COMMENT "Compiling the catalogs into the program" VERBATIM)
target_sources(zarnith_catalog PRIVATE ${catalog_dir}/catalog_data.cpp)
