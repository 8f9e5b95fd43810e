# The installed tree (cmake --install BUILD --prefix P) and the Debian package made from it (cpack -G DEB
# in a Release tree):
#   P/bin/lumivor                        the program
#   P/share/lumivor/                     its program folder: Resources/, Papers/, Stencils/ (read-only defaults)
#   P/share/applications/, metainfo/, mime/packages/, icons/hicolor/   what the desktop reads
#   P/share/doc/lumivor/                 copyright and changelog
# The program finds its folder from its own path (host::ProgramFolderFor).
include(GNUInstallDirs)

# Every folder beside the program in the build tree that it reads; tests/install checks that none is missing.
set(LM_PROGRAM_FOLDERS Resources Papers Stencils)
set(desktop_sources ${PROJECT_SOURCE_DIR}/resources/desktop)

install(TARGETS lumivor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(folder ${LM_PROGRAM_FOLDERS})
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/lumivor)
endforeach()
install(FILES ${desktop_sources}/${LM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_sources}/${LM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop_sources}/${LM_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/resources/art/lumivor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${LM_APP_ID}.svg)
install(DIRECTORY ${LM_ICONS_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian wants the changelog compressed, byte for byte the same on every build (gzip -n).
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${desktop_sources}/changelog > ${changelog}
  DEPENDS ${desktop_sources}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(lm_changelog ALL DEPENDS ${changelog})
install(FILES ${desktop_sources}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(LM_PACKAGE_MAINTAINER "Lumivor maintainers <maintainers@lumivor.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "natural-media painting program")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumivor Studio paints with simulated oil, pencil, crayon, chalk, airbrush,
palette knife and more on layers of paint cells that hold colour, thickness
and wetness, so that strokes smear, mix and pile up, lit as relief over
textured paper. Paintings are saved as .ptg files and exported as pictures
and PSD.")
include(CPack)
