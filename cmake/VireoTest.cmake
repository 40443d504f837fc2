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

# vireo_add_sim_window_test(NAME SOURCES ...): the program's real windows on Qt's offscreen platform
# against the simulated instrument (app/autoset/tests/SimScopeFixture.h); the test supplies its main.
function(vireo_add_sim_window_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vireo_ui Qt6::Test GTest::gtest ${CMAKE_DL_LIBS} vireo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app/tests ${PROJECT_SOURCE_DIR}/app/autoset/tests
                             ${PROJECT_SOURCE_DIR}/simulator)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VIREO_TEST_OUTPUT_DIRECTORY})
  add_dependencies(${name} vireosim portlink plotdraw)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${VIREO_TEST_OUTPUT_DIRECTORY}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 60)
endfunction()
