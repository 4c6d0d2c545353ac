# Registers a gtest program with CTest by suite: one CTest test for each test
# suite (fixture) of the program, named "<program>:<suite>", which runs the
# suite's cases in one process (--gtest_filter=<suite>.*). A process per case
# cost some 0.2 s of start-up under the sanitisers, a third of the tests'
# time on a small machine; a suite shares that start-up and its application
# object among its cases.
#
#   ctest -R test_tanks:            one program's suites
#   ctest -R ':MavaBoxCompartment$' one suite
#   build-test/tests/test_tanks --gtest_filter=MavaBoxCompartment.ReadsBack
#                                    one case (the failure output names it)
#
# The suites are listed after each link (--gtest_list_tests), so a new test
# or suite needs no CMake edit. LABELS go to every suite of the program;
# LAUNCHER is a command each suite's program runs under (the GL programs'
# suites each start their own X server: tests/CMakeLists.txt).
function(orlavo_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS;LAUNCHER;ENVIRONMENT")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D NAME=${target}
            "-D LABELS=${arg_LABELS}" "-D LAUNCHER=${arg_LAUNCHER}"
            "-D ENVIRONMENT=${arg_ENVIRONMENT}" -D OUTPUT=${list_file}
            -P ${ORLAVO_LIST_SUITES_SCRIPT}
    BYPRODUCTS ${list_file}
    VERBATIM)
  # CTest reads the list when it starts; before the first build it names
  # the missing program instead.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}:NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
set(ORLAVO_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)
