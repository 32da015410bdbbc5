# Resources a program links in, for LoadGraphFromBitmapResource and
# SetWindowIconResource:
#
#   movra_add_resources(<target> BITMAP <id> <file.bmp> ... ICON <id> <file.ico> ...)
#
# adds to <target> a generated C++ source that holds each file's bytes and
# registers them before main() runs. Ids are taken to their low 16 bits; a
# type and id given twice stop the configure step. A bitmap is stored as the
# library reads it: a 40-byte header, for 8 bits a pixel or fewer a colour
# table of 2^bits entries, for bit fields the three masks, then the rows as
# the file has them. A BMP that cannot be stored so (run-length encoded, or
# holding a JPEG or PNG picture) fails the build with a message naming it. An
# icon file is stored whole. Relative file names are taken from the calling
# directory; a file made by a custom command of that directory is made first.
# The target is best an executable: a static library's copy of the
# registration is left out by the linker unless something calls into it.
#
# The same file is the script that writes the source at build time
# (cmake -DMOVRA_RESOURCE_MANIFEST=... -DMOVRA_RESOURCE_OUTPUT=... -P).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

# ---- configure time ----------------------------------------------------------

function(movra_add_resources target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "movra_add_resources: ${target} is not a target")
  endif()
  get_target_property(keys ${target} MOVRA_RESOURCE_KEYS)
  if(NOT keys)
    set(keys "")
  endif()
  set(type "")
  set(manifest "")
  set(files "")
  set(args ${ARGN})
  list(LENGTH args count)
  set(i 0)
  while(i LESS count)
    list(GET args ${i} word)
    if(word STREQUAL "BITMAP" OR word STREQUAL "ICON")
      set(type ${word})
      math(EXPR i "${i} + 1")
      continue()
    endif()
    if(type STREQUAL "")
      message(FATAL_ERROR "movra_add_resources(${target}): \"${word}\" comes before BITMAP or ICON")
    endif()
    math(EXPR next "${i} + 1")
    if(next GREATER_EQUAL count)
      message(FATAL_ERROR "movra_add_resources(${target}): ${type} ${word} has no file")
    endif()
    list(GET args ${next} file)
    if(NOT word MATCHES "^-?(0x[0-9A-Fa-f]+|[0-9]+)$")
      message(FATAL_ERROR "movra_add_resources(${target}): ${type} id \"${word}\" is not a number")
    endif()
    math(EXPR id "(${word}) & 0xFFFF")
    if("${type}:${id}" IN_LIST keys)
      message(FATAL_ERROR "movra_add_resources(${target}): ${type} ${id} is given twice")
    endif()
    list(APPEND keys "${type}:${id}")
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(APPEND manifest "${type} ${id} ${path}\n")
    list(APPEND files "${path}")
    math(EXPR i "${i} + 2")
  endwhile()
  set_property(TARGET ${target} PROPERTY MOVRA_RESOURCE_KEYS "${keys}")
  if(manifest STREQUAL "")
    return()
  endif()

  # One source for each call, beside the calling directory's binaries.
  get_property(calls TARGET ${target} PROPERTY MOVRA_RESOURCE_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY MOVRA_RESOURCE_CALLS ${calls})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/movra_resources/${target}_${calls}")
  # Written only when it changes, so that a new configure run rebuilds nothing.
  file(CONFIGURE OUTPUT "${base}.txt" CONTENT "${manifest}" @ONLY)
  add_custom_command(OUTPUT "${base}.cpp"
    COMMAND ${CMAKE_COMMAND} "-DMOVRA_RESOURCE_MANIFEST=${base}.txt" "-DMOVRA_RESOURCE_OUTPUT=${base}.cpp"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${base}.txt" ${files} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Resources of ${target}"
    VERBATIM)
  # The target may live in another directory, whose build knows the source
  # only through this step.
  add_custom_target(${target}_movra_resources_${calls} DEPENDS "${base}.cpp")
  add_dependencies(${target} ${target}_movra_resources_${calls})
  set_source_files_properties("${base}.cpp" TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE "${base}.cpp")
endfunction()

# ---- build time --------------------------------------------------------------

# The unsigned little-endian number of `bytes` bytes at byte `offset` of a
# hex string.
function(_movra_le hex offset bytes out)
  math(EXPR start "${offset} * 2")
  set(value "")
  foreach(k RANGE 1 ${bytes})
    math(EXPR at "${start} + (${bytes} - ${k}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND value "${byte}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# A number as `bytes` little-endian bytes of hex.
function(_movra_hex value bytes out)
  math(EXPR value "(${value}) & 0xFFFFFFFF" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${value}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  math(EXPR pad "${bytes} * 2 - ${n}")
  if(pad GREATER 0)
    string(REPEAT "0" ${pad} zeros)
    string(PREPEND digits "${zeros}")
  endif()
  set(le "")
  foreach(k RANGE 1 ${bytes})
    math(EXPR at "(${bytes} - ${k}) * 2")
    string(SUBSTRING "${digits}" ${at} 2 byte)
    string(APPEND le "${byte}")
  endforeach()
  string(TOLOWER "${le}" le)
  set(${out} ${le} PARENT_SCOPE)
endfunction()

function(_movra_signed32 value out)
  if(value GREATER_EQUAL 2147483648)
    math(EXPR value "${value} - 4294967296")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Bytes [offset, offset + bytes) of the file's hex, or a failure naming the
# file when it ends sooner.
function(_movra_take hex size offset bytes file what out)
  math(EXPR end "${offset} + ${bytes}")
  if(end GREATER size)
    message(FATAL_ERROR "${file}: the file ends inside its ${what}")
  endif()
  math(EXPR start "${offset} * 2")
  math(EXPR length "${bytes} * 2")
  string(SUBSTRING "${hex}" ${start} ${length} part)
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

# A BMP file as the hex of the stored bitmap.
function(_movra_bitmap file out)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size LESS 26 OR NOT hex MATCHES "^424d")
    message(FATAL_ERROR "${file}: not a BMP file")
  endif()
  _movra_le("${hex}" 10 4 rowsAt)
  _movra_le("${hex}" 14 4 headerSize)
  set(entryBytes 4)
  if(headerSize EQUAL 12)
    # The oldest header: 16-bit sides, colour entries of three bytes.
    _movra_le("${hex}" 18 2 width)
    _movra_le("${hex}" 20 2 height)
    _movra_le("${hex}" 24 2 bits)
    set(compression 0)
    set(used 0)
    set(xppm 0)
    set(yppm 0)
    set(entryBytes 3)
  elseif(headerSize EQUAL 40 OR headerSize EQUAL 52 OR headerSize EQUAL 56 OR headerSize EQUAL 64
         OR headerSize EQUAL 108 OR headerSize EQUAL 124)
    math(EXPR headerEnd "14 + ${headerSize}")
    if(size LESS headerEnd)
      message(FATAL_ERROR "${file}: the file ends inside its header")
    endif()
    _movra_le("${hex}" 18 4 width)
    _movra_le("${hex}" 22 4 height)
    _movra_signed32(${width} width)
    _movra_signed32(${height} height)
    _movra_le("${hex}" 28 2 bits)
    _movra_le("${hex}" 30 4 compression)
    _movra_le("${hex}" 38 4 xppm)
    _movra_le("${hex}" 42 4 yppm)
    _movra_le("${hex}" 46 4 used)
    if(headerSize EQUAL 64 AND NOT compression EQUAL 0)
      message(FATAL_ERROR "${file}: compression ${compression} of a 64-byte header cannot be stored")
    endif()
  else()
    message(FATAL_ERROR "${file}: a BMP header of ${headerSize} bytes cannot be stored")
  endif()

  if(compression EQUAL 1 OR compression EQUAL 2)
    message(FATAL_ERROR "${file}: a run-length encoded BMP cannot be stored; save it uncompressed")
  elseif(compression EQUAL 4)
    message(FATAL_ERROR "${file}: a BMP holding a JPEG picture cannot be stored; save it uncompressed")
  elseif(compression EQUAL 5)
    message(FATAL_ERROR "${file}: a BMP holding a PNG picture cannot be stored; save it uncompressed")
  elseif(NOT compression EQUAL 0 AND NOT compression EQUAL 3)
    message(FATAL_ERROR "${file}: BMP compression ${compression} cannot be stored")
  endif()
  if(NOT bits MATCHES "^(1|4|8|16|24|32)$")
    message(FATAL_ERROR "${file}: ${bits} bits a pixel cannot be stored")
  endif()
  if(compression EQUAL 3 AND NOT bits MATCHES "^(16|32)$")
    message(FATAL_ERROR "${file}: bit fields at ${bits} bits a pixel cannot be stored")
  endif()
  if(width LESS_EQUAL 0 OR height EQUAL 0)
    message(FATAL_ERROR "${file}: a picture of ${width} x ${height} cannot be stored")
  endif()

  # What follows the header: the masks or the colour table.
  math(EXPR after "14 + ${headerSize}")
  set(extra "")
  if(compression EQUAL 3)
    # Right after a 40-byte header, inside the larger ones.
    if(headerSize EQUAL 40)
      _movra_take("${hex}" ${size} ${after} 12 "${file}" "bit-field masks" extra)
    else()
      _movra_take("${hex}" ${size} 54 12 "${file}" "bit-field masks" extra)
    endif()
  elseif(bits LESS_EQUAL 8)
    math(EXPR full "1 << ${bits}")
    set(entries ${full})
    if(used GREATER 0 AND used LESS full)
      set(entries ${used})
    endif()
    math(EXPR tableBytes "${entries} * ${entryBytes}")
    _movra_take("${hex}" ${size} ${after} ${tableBytes} "${file}" "colour table" table)
    if(entryBytes EQUAL 3)
      string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\100" table "${table}")
    endif()
    set(extra "${table}")
    math(EXPR missing "(${full} - ${entries}) * 8")
    if(missing GREATER 0)
      string(REPEAT "0" ${missing} zeros)
      string(APPEND extra "${zeros}")
    endif()
  endif()

  # The rows, as the file has them.
  math(EXPR rowBytes "(${bits} * ${width} + 31) / 32 * 4")
  if(height LESS 0)
    math(EXPR rowCount "-(${height})")
  else()
    set(rowCount ${height})
  endif()
  math(EXPR pixelBytes "${rowBytes} * ${rowCount}")
  _movra_take("${hex}" ${size} ${rowsAt} ${pixelBytes} "${file}" "pixel rows" rows)

  # A 40-byte header: the table is full, so it counts no colours of its own.
  set(header "")
  foreach(field "40 4" "${width} 4" "${height} 4" "1 2" "${bits} 2" "${compression} 4" "${pixelBytes} 4"
                "${xppm} 4" "${yppm} 4" "0 4" "0 4")
    separate_arguments(field)
    _movra_hex(${field} part)
    string(APPEND header "${part}")
  endforeach()
  set(${out} "${header}${extra}${rows}" PARENT_SCOPE)
endfunction()

function(_movra_write_resources manifest output)
  file(STRINGS "${manifest}" lines)
  set(arrays "")
  set(calls "")
  set(n 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(BITMAP|ICON) ([0-9]+) (.*)$")
      continue()
    endif()
    set(type ${CMAKE_MATCH_1})
    set(id ${CMAKE_MATCH_2})
    set(file "${CMAKE_MATCH_3}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file}: no such file")
    endif()
    if(type STREQUAL "BITMAP")
      _movra_bitmap("${file}" hex)
      set(number 2)  # bitmap
    else()
      file(READ "${file}" hex HEX)
      if(NOT hex MATCHES "^00000100" OR hex MATCHES "^000001000000")
        message(FATAL_ERROR "${file}: not an icon file")
      endif()
      set(number 14)  # icon file: its directory and its pictures
    endif()
    string(LENGTH "${hex}" digits)
    math(EXPR bytes "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
    string(APPEND arrays "// ${type} ${id}: ${file}\nalignas(4) const unsigned char r${n}[${bytes}] = {\n${body}};\n")
    string(APPEND calls "        MovraRegisterResource(${number}, ${id}, r${n}, sizeof r${n});\n")
    math(EXPR n "${n} + 1")
  endforeach()
  file(WRITE "${output}.new"
"// Made by movra_add_resources from the files named below; do not edit.
#include <cstddef>

extern \"C\" void MovraRegisterResource(int type, int id, const void* data, std::size_t size);

namespace {

${arrays}
struct Registration {
    Registration() {
${calls}    }
} registration;

}  // namespace
")
  file(RENAME "${output}.new" "${output}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED MOVRA_RESOURCE_MANIFEST)
  _movra_write_resources("${MOVRA_RESOURCE_MANIFEST}" "${MOVRA_RESOURCE_OUTPUT}")
endif()
