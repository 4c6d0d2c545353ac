# Run after a test program links (cmake/TestSuites.cmake): writes OUTPUT, the
# CTest tests of PROGRAM, one per suite. Arguments: PROGRAM, NAME (the
# program's name, the tests' prefix), LABELS (a list), LAUNCHER (a command
# the program runs under, may be empty), ENVIRONMENT (a list), OUTPUT.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

# The listing: a suite per unindented line ending in a full stop ("Suite.",
# or "Prefix/Suite/0." with a "  # TypeParam = ..." comment), its cases
# indented below it.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND suites ${CMAKE_MATCH_1})
  endif()
  # Indented lines are cases; other lines are notes ("Running main() from
  # gtest_main.cc").
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} has no tests")
endif()

get_filename_component(folder ${PROGRAM} DIRECTORY)
set(script "# Written by ListTestSuites.cmake after ${NAME} linked.\n")
set(launcher)
foreach(word IN LISTS LAUNCHER)
  string(APPEND launcher "[==[${word}]==] ")
endforeach()
foreach(suite IN LISTS suites)
  set(test "${NAME}:${suite}")
  # A suite whose name begins with DISABLED_ runs nothing; it is listed as
  # disabled, as CTest shows it.
  string(APPEND script "add_test([=[${test}]=] ${launcher}[==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
                       "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [==[${folder}]==]")
  if(LABELS)
    string(APPEND script " LABELS [==[${LABELS}]==]")
  endif()
  if(ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  if(suite MATCHES "(^|/)DISABLED_")
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endforeach()
# Written only when it changed, so that CTest's own files keep their time.
file(WRITE ${OUTPUT}.new "${script}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
