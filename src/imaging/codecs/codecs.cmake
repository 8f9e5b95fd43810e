# The picture libraries behind the codec layer.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(lm_imaging PUBLIC PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF)
