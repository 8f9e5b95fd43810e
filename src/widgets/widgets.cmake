# The widget toolkit draws every text with FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(lm_widgets PUBLIC Freetype::Freetype)
