# movra_add_test_suites(<target> <per-test time limit>): one ctest test for
# each GoogleTest suite of a test program, found when ctest starts (the
# program is asked for its list by list_suites.cmake), each run in a process
# of its own. Starting a test program costs more than most of its tests (the
# dynamic loader alone takes about a third of a second for its libraries), so
# a process a suite rather than a process a test keeps the run short, while
# tests of different suites still never share a process; a large suite runs
# as shards of about eight tests. The limit only ends
# hung runs: a suite gets the per-test limit times its number of tests.
# PER_TEST keeps a process a test, for programs whose tests each start from a
# fresh process (the game's own state is made once a process).
function(movra_add_test_suites target limit)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PER_TEST" "" "")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${list_file}" CONTENT
"set(_exe \"$<TARGET_FILE:${target}>\")
set(_target \"${target}\")
set(_limit ${limit})
set(_dir \"${CMAKE_CURRENT_BINARY_DIR}\")
set(_per_test ${arg_PER_TEST})
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/list_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${list_file}")
endfunction()
