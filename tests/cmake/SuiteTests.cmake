# Read by ctest (a TEST_INCLUDE_FILES script): lists the tests of one GoogleTest program and adds
# one ctest test per suite, so that a suite's cases share one process (one start of Qt, the
# sanitizer runtime and the application's libraries) while a failure still names its suite, and
# the output shows the failing case.
#
# Set by the including file: VESK_SUITE_PROGRAM (the program), VESK_SUITE_PREFIX (the ctest name
# prefix), VESK_SUITE_TIMEOUT (seconds per suite), VESK_SUITE_ENV (a ;-list of NAME=value).

execute_process(COMMAND "${VESK_SUITE_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result
                TIMEOUT 120)
if(NOT _result EQUAL 0)
  # The program cannot even list its tests (not built, or it crashes at start): one failing test
  # says so instead of silently running nothing.
  add_test("${VESK_SUITE_PREFIX}.Listing" "${VESK_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites "")
foreach(_line IN LISTS _lines)
  # A suite line starts in the first column and ends with "." (typed suites add "  # TypeParam").
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND _suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _suites)

foreach(_suite IN LISTS _suites)
  set(_name "${VESK_SUITE_PREFIX}.${_suite}")
  add_test("${_name}" "${VESK_SUITE_PROGRAM}" "--gtest_filter=${_suite}.*" --gtest_brief=1)
  set_tests_properties("${_name}" PROPERTIES TIMEOUT "${VESK_SUITE_TIMEOUT}"
                       ENVIRONMENT "${VESK_SUITE_ENV}")
endforeach()
