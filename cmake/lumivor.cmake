# lm_library(<name> <folder> [DEPS libs...])
# One static library per subsystem folder, built from every source file in that folder and in its
# topic subfolders (one level).
# A folder without sources yet gives an interface library so that higher layers can link it anyway.
function(lm_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

set(LM_TEST_SHARDS 4 CACHE STRING "Parallel shards each test suite runs as under ctest")

# lm_test_suite(<subsystem> DEPS libs...)
# One GoogleTest executable per subsystem, from every source in tests/<subsystem>/.
function(lm_test_suite subsystem)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${subsystem}_tests ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${subsystem}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${subsystem}_tests PRIVATE ${ARG_DEPS} lm_test_support GTest::gtest GTest::gmock)
  # ctest -j runs the cases of a suite in parallel as LM_TEST_SHARDS shards (GoogleTest's own
  # sharding: case i goes to shard i mod n). One process per case would cost about 60 ms of
  # sanitiser start-up each, several times the run time of the suites.
  math(EXPR last "${LM_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${subsystem}.shard${shard})
    add_test(NAME ${test} COMMAND ${subsystem}_tests)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${LM_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8"
      WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
endfunction()
