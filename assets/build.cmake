# The embedded fonts and pictures: zarnith_resources, a static library of zarnith::res arrays.
# Fonts are cut from the installed font packages at build time (tools/make_fonts.py), the Chinese
# one to the characters of the Simplified Chinese catalog and of the languages' own names; the
# pictures are committed (made by tools/make_art.py).
find_program(ZARNITH_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(zarnith_font_dir ${CMAKE_BINARY_DIR}/fonts)
set(zarnith_font_names PixelifySans-Regular PixelifySans-Medium NotoSans-Regular NotoSans-Bold NotoSans-ExtraBold
  WenQuanYiMicroHei-Subset)
set(zarnith_font_symbols kPixelifyRegular kPixelifyMedium kNotoRegular kNotoBold kNotoExtraBold kCjkSubset)
set(zarnith_font_texts ${CMAKE_SOURCE_DIR}/po/zh_CN.po ${CMAKE_SOURCE_DIR}/src/catalog/catalog.cpp)
set(zarnith_font_files)
foreach(name IN LISTS zarnith_font_names)
  list(APPEND zarnith_font_files ${zarnith_font_dir}/${name}.ttf)
endforeach()
add_custom_command(OUTPUT ${zarnith_font_files}
  COMMAND ${ZARNITH_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/make_fonts.py ${zarnith_font_dir}
    --cjk-text ${CMAKE_SOURCE_DIR}/po/zh_CN.po --cjk-text ${CMAKE_SOURCE_DIR}/src/catalog/catalog.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_fonts.py ${zarnith_font_texts}
  COMMENT "Building the embedded fonts" VERBATIM)

# symbol -> file
set(zarnith_resource_symbols ${zarnith_font_symbols} kArtHome kArtDone kIcon)
set(zarnith_resource_files ${zarnith_font_files}
  ${CMAKE_SOURCE_DIR}/assets/art/home.jpg ${CMAKE_SOURCE_DIR}/assets/art/done.jpg
  ${CMAKE_SOURCE_DIR}/assets/icon.png)
foreach(platform Minecraft CurseForge Modrinth Prism)
  string(TOLOWER ${platform} lower)
  foreach(size 32 64 128)
    list(APPEND zarnith_resource_symbols k${platform}${size})
    list(APPEND zarnith_resource_files ${CMAKE_SOURCE_DIR}/assets/marks/${lower}${size}.png)
  endforeach()
endforeach()

set(zarnith_resource_sources)
foreach(symbol file IN ZIP_LISTS zarnith_resource_symbols zarnith_resource_files)
  set(out ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZARNITH_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tools/embed.py ${file} ${out} ${symbol}
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/tools/embed.py
    COMMENT "Embedding ${symbol}" VERBATIM)
  list(APPEND zarnith_resource_sources ${out})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/embedded)

add_library(zarnith_resources STATIC ${zarnith_resource_sources})
