# Run by ctest as it starts (see test_suites.cmake): asks the test program
# _exe for its tests and adds one test a suite, named <program>:<suite>
# (with _per_test, one a test, named <program>:<suite>.<test>).
execute_process(COMMAND "${_exe}" --gtest_list_tests
                OUTPUT_VARIABLE _out RESULT_VARIABLE _rc TIMEOUT 60)
if(NOT _rc EQUAL 0)
  # The listing failed: a test that runs it shows why.
  add_test("${_target}:list" "${_exe}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "," _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suites)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    set("_count_${_suite}" 0)
    set("_tests_${_suite}")
  elseif(_line MATCHES "^  ([^ ]+)")
    math(EXPR "_count_${_suite}" "${_count_${_suite}} + 1")
    list(APPEND "_tests_${_suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()
macro(_add name filter limit env)
  add_test("${_target}:${name}" "${_exe}" "--gtest_filter=${filter}")
  set_tests_properties("${_target}:${name}" PROPERTIES
                       ENVIRONMENT "MOVRA_HOST=headless${env}"
                       TIMEOUT ${limit}
                       WORKING_DIRECTORY "${_dir}")
endmacro()
foreach(_suite IN LISTS _suites)
  set(_count "${_count_${_suite}}")
  if(_per_test)
    foreach(_test IN LISTS "_tests_${_suite}")
      _add("${_suite}.${_test}" "${_suite}.${_test}" ${_limit} "")
    endforeach()
  elseif(_count GREATER 10)
    # A large suite runs as shards of about eight tests, side by side.
    math(EXPR _shards "(${_count} + 7) / 8")
    math(EXPR _last "${_shards} - 1")
    math(EXPR _shard_limit "${_limit} * (${_count} / ${_shards} + 1)")
    foreach(_i RANGE ${_last})
      _add("${_suite}/shard${_i}" "${_suite}.*" ${_shard_limit}
           ";GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  else()
    math(EXPR _suite_limit "${_limit} * ${_count}")
    _add("${_suite}" "${_suite}.*" ${_suite_limit} "")
  endif()
endforeach()
