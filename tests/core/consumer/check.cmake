# Builds the outside project in consumer/ both ways and runs it on the
# headless host until its window is closed (it exits with 2 when its own
# bitmap does not load):
#   cmake -DSOURCE=<library source> -DBUILD=<library build> -DWORK=<scratch> -P check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/run_step.cmake)

function(run_consumer exe)
  file(REMOVE_RECURSE ${WORK}/run)
  file(MAKE_DIRECTORY ${WORK}/run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MOVRA_HOST=headless MOVRA_CLOSE_AFTER_MS=300
                          MOVRA_INSTANCE_SCOPE=process ${exe}
                  WORKING_DIRECTORY ${WORK}/run RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} exited with ${rc}")
  endif()
  if(NOT EXISTS ${WORK}/run/AppLog.txt)
    message(FATAL_ERROR "${exe} wrote no AppLog.txt")
  endif()
  file(READ ${WORK}/run/AppLog.txt log HEX)
  # "ソフトを終了する準備が整いました" in CP932, written when the window is destroyed
  string(FIND "${log}" "835c8374836782f08f4997b982b782e98f8094f582aa90ae82a282dc82b582bd" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${exe}: the log does not show the window closing")
  endif()
endfunction()

# A bitmap and an icon that the library's own build made for its tests.
set(gen -G Ninja -DMOVRA_TEST_BITMAP=${BUILD}/tests/resources/fixtures/bitmap_24.bmp
        -DMOVRA_TEST_ICON=${BUILD}/tests/resources/fixtures/icon_png.ico)
file(REMOVE_RECURSE ${WORK})

# By find_package after an install of this build.
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/installed ${gen}
    -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/installed)
run_consumer(${WORK}/installed/consumer)

# By add_subdirectory of the source tree. The library's sources compile with
# the flags of this build, from a folder as deep below the source tree as this
# build's own, so that the compiler cache answers them with this build's
# objects when it is installed: the library is not compiled a second time.
get_filename_component(subdir ${BUILD}/../outside-subdir ABSOLUTE)
file(REMOVE_RECURSE ${subdir})
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${subdir} ${gen}
    -DMOVRA_SOURCE=${SOURCE} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
run(${CMAKE_COMMAND} --build ${subdir})
run_consumer(${subdir}/consumer)
file(REMOVE_RECURSE ${WORK} ${subdir})
