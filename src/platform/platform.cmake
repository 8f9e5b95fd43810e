# The font engine (FreeType) starts and stops with the application base; the widget toolkit draws
# every text with it.
find_package(Freetype REQUIRED)
target_link_libraries(lm_platform PUBLIC Freetype::Freetype)
