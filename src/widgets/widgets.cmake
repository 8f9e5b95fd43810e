# The widget toolkit draws every text with FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(lm_widgets PUBLIC Freetype::Freetype)

# The application base and the windows call the widget services of their backdrops (its cursor,
# dispatch and attach hooks) and start the font engine; the two static libraries need each other.
target_link_libraries(lm_platform PUBLIC lm_widgets)
