# zarnith_embed(<out-var> <symbol> <file>): compiles a file into the program as
#   namespace zarnith::res { extern const unsigned char <symbol>[]; extern const std::size_t <symbol>Size; }
# The generated source is rebuilt whenever the file changes.
function(zarnith_embed out_var symbol file)
  set(out ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}" VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
