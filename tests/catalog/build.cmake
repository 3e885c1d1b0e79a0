# The template must list exactly the messages the sources mark (tools/update_po.sh refreshes it).
if(NOT WIN32)
  add_test(NAME catalog.template_current COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/template_current_test.sh ${CMAKE_SOURCE_DIR})
endif()
