# Writes the CTest lines of one test program: one test per few GoogleTest
# suites, the program run with --gtest_filter=<suite>.*:<suite>.*, so those
# suites' tests share one process start (a sanitized start costs about half a
# second); a suite of table rows has one test per row. Run after each link of
# the program.
#   EXE      the test program
#   OUT      the file to write
#   TIMEOUT  seconds a test (its suites, or a row) may take
#   FIXTURE  the CTest fixture the suites need, or empty
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc
                TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}${errors}")
endif()

set(lines "")
string(REPLACE "\n" ";" listing "${listing}")
# suite_test(NAME FILTER): the CTest lines of one test
macro(suite_test name filter)
  string(APPEND lines "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n")
  set(props "TIMEOUT ${TIMEOUT}")
  if(FIXTURE)
    string(APPEND props " FIXTURES_REQUIRED ${FIXTURE}")
  endif()
  string(APPEND props ${ARGN})
  string(APPEND lines "set_tests_properties([=[${name}]=] PROPERTIES ${props})\n")
endmacro()

# Suites are gathered four to a test, in the order listed. A suite whose
# tests take a parameter (rows of a table, each long) has a test of its own
# for each row, so that the rows run side by side; they are started first.
set(kSuitesPerTest 4)
set(suite "")
set(rows "")
set(group "")
# group_test(): the test of the suites gathered so far, named after them
macro(group_test)
  if(NOT group STREQUAL "")
    list(JOIN group "+" group_name)
    list(TRANSFORM group APPEND ".*")
    list(JOIN group ":" group_filter)
    suite_test("${group_name}" "${group_filter}")
    set(group "")
  endif()
endmacro()
macro(end_suite)
  if(NOT suite STREQUAL "")
    if(rows STREQUAL "")
      list(APPEND group "${suite}")
      list(LENGTH group gathered)
      if(gathered EQUAL kSuitesPerTest)
        group_test()
      endif()
    else()
      foreach(row IN LISTS rows)
        suite_test("${suite}.${row}" "${suite}.${row}" " COST 1000")
      endforeach()
    endif()
  endif()
  set(suite "")
  set(rows "")
endmacro()
foreach(line IN LISTS listing)
  # A suite line is its name and a dot, perhaps followed by a comment; the
  # test lines under it are indented.
  if(line MATCHES "^([^ #.][^ ]*)\\.( |$)")
    set(next "${CMAKE_MATCH_1}")
    end_suite()
    if(NOT next MATCHES "^DISABLED_")
      set(suite "${next}")
    endif()
  elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([^ ]+)  # GetParam\\(\\)")
    list(APPEND rows "${CMAKE_MATCH_1}")
  endif()
endforeach()
end_suite()
group_test()
if(lines STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite")
endif()
file(WRITE "${OUT}" "${lines}")
