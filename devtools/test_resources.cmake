# Resource files the test suites read, packed by vrfpack from tests/fixtures/resources/ into
# test_resources/ of the build; the foundation, imaging, platform and widgets suites find them through
# LM_TEST_RESOURCES.
set(LM_TEST_RESOURCES_DIR ${CMAKE_BINARY_DIR}/test_resources)
set(test_resource_sources ${PROJECT_SOURCE_DIR}/tests/fixtures/resources)
set(packed_test_resources)
foreach(name lists_v1 lists_v2 lists_v3 fonts widgets panes_no_layer panes_broken_rows)
  set(output ${LM_TEST_RESOURCES_DIR}/${name}.vrf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LM_TEST_RESOURCES_DIR}
    COMMAND vrfpack --depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.vrf.d ${test_resource_sources}/${name}.json
            ${output}
    DEPENDS vrfpack ${test_resource_sources}/${name}.json
    DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/${name}.vrf.d
    COMMENT "Packing test resources ${name}.vrf"
    VERBATIM)
  list(APPEND packed_test_resources ${output})
endforeach()
# The pane fixture: the shipped records with the fixture's after them and the grain textures, and
# each language's table with the fixture's texts after it.
set(output ${LM_TEST_RESOURCES_DIR}/panes.vrf)
add_custom_command(OUTPUT ${output}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LM_TEST_RESOURCES_DIR}
  COMMAND vrfpack --depfile ${CMAKE_CURRENT_BINARY_DIR}/panes.vrf.d ${PROJECT_SOURCE_DIR}/resources/manifest.json
          ${PROJECT_SOURCE_DIR}/resources/menus.json ${LM_ART_MANIFEST} ${test_resource_sources}/panes.json ${output}
  COMMAND papermake textures ${output}
  DEPENDS vrfpack papermake ${PROJECT_SOURCE_DIR}/resources/manifest.json ${PROJECT_SOURCE_DIR}/resources/menus.json ${LM_ART_MANIFEST}
          ${test_resource_sources}/panes.json
  DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/panes.vrf.d
  COMMENT "Packing test resources panes.vrf"
  VERBATIM)
list(APPEND packed_test_resources ${output})
foreach(language "" _FR _DE)
  set(output ${LM_TEST_RESOURCES_DIR}/panes${language}.vsf)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LM_TEST_RESOURCES_DIR}
    COMMAND vsfpack ${PROJECT_SOURCE_DIR}/resources/strings/system${language}.txt ${test_resource_sources}/panes_strings.txt
            ${output}
    DEPENDS vsfpack ${PROJECT_SOURCE_DIR}/resources/strings/system${language}.txt ${test_resource_sources}/panes_strings.txt
    COMMENT "Packing test resources panes${language}.vsf"
    VERBATIM)
  list(APPEND packed_test_resources ${output})
endforeach()
add_custom_target(lm_test_resources DEPENDS ${packed_test_resources})

# The suites are defined after this folder, so they are linked up once the whole project is read
# (in the top folder's scope, where only the global build folder is known).
function(lm_attach_test_resources)
  foreach(suite foundation_tests imaging_tests platform_tests widgets_tests panes_tests setup_panes_tests)
    if(TARGET ${suite})
      add_dependencies(${suite} lm_test_resources)
      target_compile_definitions(${suite} PRIVATE LM_TEST_RESOURCES="${CMAKE_BINARY_DIR}/test_resources")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lm_attach_test_resources)
