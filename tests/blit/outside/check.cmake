# The outside program of this folder, built against an install of this build,
# drawn by sheets_model.py on one kind of screen and every saved screen
# compared with its model:
#   cmake -DBUILD=<library build> -DWORK=<scratch> -DSTEP=build -P check.cmake
#   cmake -DWORK=<scratch> -DSTEP=<32|16|15|12|window|front|graph|mask> -P check.cmake
#   cmake -DWORK=<scratch> -DSTEP=clean -P check.cmake
# (16 is a 16-bit screen in 5:6:5, 15 in 5:5:5, 12 in 4:4:4; window and front
# draw onto the front buffer of a window and of a full screen, graph onto a
# screen-sized graph, mask through a mask screen.) The build step is shared by
# the screens, which run side by side.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/run_step.cmake)

if(STEP STREQUAL "build")
  file(REMOVE_RECURSE ${WORK})
  run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
  run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/build -G Ninja
      -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release)
  run(${CMAKE_COMMAND} --build ${WORK}/build)
elseif(STEP STREQUAL "clean")
  file(REMOVE_RECURSE ${WORK})
else()
  file(REMOVE_RECURSE ${WORK}/run${STEP})
  run(/usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sheets_model.py ${WORK}/build/draw_sheets ${STEP}
      ${WORK}/run${STEP})
  file(REMOVE_RECURSE ${WORK}/run${STEP})
endif()
