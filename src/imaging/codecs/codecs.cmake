# The picture libraries behind the codec layer.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(lm_imaging PUBLIC PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF)
# libdeflate writes the pictures inside project files: the whole picture deflated in one call.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(lm_imaging PUBLIC PkgConfig::DEFLATE)
