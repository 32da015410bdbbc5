# What movra_add_resources refuses: a type and id given twice stop the
# configure step; a bitmap that cannot be stored, or an icon that is no icon
# file, stops the build with a message naming the file.
#   cmake -DSOURCE=<library source> -DFIXTURES=<pictures> -DWORK=<scratch> -P check_refusals.cmake
set(script ${SOURCE}/cmake/MovraResources.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/project)

# Two calls on one target: 65541 is 5 again, beside an icon 5 that is no clash.
file(WRITE ${WORK}/project/CMakeLists.txt "
cmake_minimum_required(VERSION 3.20)
project(twice NONE)
include(${script})
add_custom_target(program)
movra_add_resources(program BITMAP 5 a.bmp ICON 5 b.ico)
movra_add_resources(program BITMAP 65541 c.bmp)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/project -B ${WORK}/project/build
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
if(rc EQUAL 0)
  message(FATAL_ERROR "a bitmap id given twice configured:\n${out}${err}")
endif()
if(NOT err MATCHES "movra_add_resources\\(program\\): BITMAP 5 is given twice")
  message(FATAL_ERROR "the configure step failed otherwise:\n${err}")
endif()
if(err MATCHES "ICON 5")
  message(FATAL_ERROR "icon 5 beside bitmap 5 was refused:\n${err}")
endif()

# Each refused file, and the words its message must hold.
foreach(case "BITMAP;refused_rle8.bmp;run-length encoded" "BITMAP;refused_rle4.bmp;run-length encoded"
             "BITMAP;refused_png.bmp;holding a PNG picture" "BITMAP;refused_jpeg.bmp;holding a JPEG picture"
             "ICON;bitmap_24.bmp;not an icon file")
  list(GET case 0 type)
  list(GET case 1 name)
  list(GET case 2 words)
  file(WRITE ${WORK}/${name}.txt "${type} 1 ${FIXTURES}/${name}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMOVRA_RESOURCE_MANIFEST=${WORK}/${name}.txt
                          -DMOVRA_RESOURCE_OUTPUT=${WORK}/${name}.cpp -P ${script}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(rc EQUAL 0 OR EXISTS ${WORK}/${name}.cpp)
    message(FATAL_ERROR "${name} was stored as a ${type}")
  endif()
  string(FIND "${err}" "${FIXTURES}/${name}: " named)
  string(FIND "${err}" "${words}" said)
  if(named EQUAL -1 OR said EQUAL -1)
    message(FATAL_ERROR "${name}: the message does not name the file or say \"${words}\":\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
