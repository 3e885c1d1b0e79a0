# The widgets upper-case their labels with the display-text helpers.
target_link_libraries(zarnith_ui PUBLIC zarnith_format)
