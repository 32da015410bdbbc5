# Installs this build, builds the outside program of this folder against the
# installed package, and has sheets_model.py run it on a 32-bit screen, on
# 16-bit screens in 5:6:5, 5:5:5 and 4:4:4, and on the front buffer of a window
# and of a full screen, on a screen-sized graph and through a mask, comparing
# every saved screen with its model:
#   cmake -DBUILD=<library build> -DWORK=<scratch> -P check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/run_step.cmake)

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/build)
foreach(bits 32 16 15 12 window front graph mask)
  run(/usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sheets_model.py ${WORK}/build/draw_sheets ${bits}
      ${WORK}/run${bits})
endforeach()
file(REMOVE_RECURSE ${WORK})
