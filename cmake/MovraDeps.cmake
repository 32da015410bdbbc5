# The system libraries Movra links, found through pkg-config as imported
# targets. Used by the build and, after install, by MovraConfig.cmake.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
set(MOVRA_PKG_MODULES
  sdl2 freetype2 fontconfig libpng zlib vorbisfile vorbis ogg libmpg123
  fluidsynth libavcodec libavformat libavutil libswresample libswscale egl)
foreach(_m IN LISTS MOVRA_PKG_MODULES)
  string(MAKE_C_IDENTIFIER "movra_${_m}" _v)
  if(NOT TARGET PkgConfig::${_v})
    pkg_check_modules(${_v} REQUIRED IMPORTED_TARGET GLOBAL ${_m})
  endif()
endforeach()
if(NOT TARGET JPEG::JPEG)
  find_package(JPEG REQUIRED)
endif()

function(movra_link_deps target)
  foreach(_m IN LISTS MOVRA_PKG_MODULES)
    string(MAKE_C_IDENTIFIER "movra_${_m}" _v)
    target_link_libraries(${target} PUBLIC $<BUILD_INTERFACE:PkgConfig::${_v}>)
    target_link_libraries(${target} INTERFACE $<INSTALL_INTERFACE:PkgConfig::${_v}>)
  endforeach()
  target_link_libraries(${target} PUBLIC JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
