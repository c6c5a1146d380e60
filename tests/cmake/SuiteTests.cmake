# Writes the CTest lines of one test program: one test per GoogleTest suite,
# the program run with --gtest_filter=<suite>.*, so a suite's tests share
# one process start. Run after each link of the program.
#   EXE      the test program
#   OUT      the file to write
#   TIMEOUT  seconds a suite may take
#   FIXTURE  the CTest fixture the suites need, or empty
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc
                TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}${errors}")
endif()

set(lines "")
string(REPLACE "\n" ";" listing "${listing}")
foreach(line IN LISTS listing)
  # A suite line is its name and a dot, perhaps followed by a comment; the
  # test lines under it are indented.
  if(NOT line MATCHES "^([^ #.][^ ]*)\\.( |$)")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  string(APPEND lines "add_test([=[${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
  set(props "TIMEOUT ${TIMEOUT}")
  if(FIXTURE)
    string(APPEND props " FIXTURES_REQUIRED ${FIXTURE}")
  endif()
  string(APPEND lines "set_tests_properties([=[${suite}]=] PROPERTIES ${props})\n")
endforeach()
if(lines STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite")
endif()
file(WRITE "${OUT}" "${lines}")
