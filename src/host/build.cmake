# The window icon is painted from the toolkit's rune, so the host needs the toolkit too.
target_link_libraries(zarnith_host PUBLIC zarnith_ui)
