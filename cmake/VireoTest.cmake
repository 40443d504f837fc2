# vireo_add_test(NAME SOURCES ... LIBS ...): one GoogleTest executable in build/tests, registered with CTest.
function(vireo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main vireo_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VIREO_TEST_OUTPUT_DIRECTORY})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${VIREO_TEST_OUTPUT_DIRECTORY}
    PROPERTIES ENVIRONMENT "VIREO_TEST_OUTPUT=${VIREO_TEST_OUTPUT_DIRECTORY}/output"
    DISCOVERY_TIMEOUT 60)
endfunction()
