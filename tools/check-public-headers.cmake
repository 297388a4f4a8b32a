# Fails while a public platform header reads or names one of the libraries that only the platform
# links (SDL, SDL_mixer, libpng, libjpeg, pugixml, cairo, FreeType), which would let the layers
# above lean on them. Run by the build:
#   cmake -DCOMPILER=<c++> -DPUBLIC_ROOT=<build>/include/platform-public -DWORK_DIR=<dir>
#         -DSTAMP=<file> -P tools/check-public-headers.cmake
# and by the test public_headers_check on headers that must fail it (tests/tools/public-headers/),
# which adds -DQUIT_SIGNALS_AS_PARENT=<launcher> to start the compiler through the suite's launcher:
# execute_process starts it with every signal at its default, whatever this script ignores.
#
# Every header of the public include folder is preprocessed with that folder alone added to the
# include path, and with the macro definitions kept (-dD), so a name hidden in a macro is seen too.
# A library header found on the compiler's own path (png.h, jpeglib.h and pugixml.hpp are there,
# and SDL2/SDL.h, cairo/cairo.h) compiles, so the check reads the files the compiler went through
# (its line markers) for each library's headers, and what it read for each library's identifiers:
# a forward declaration compiles without the library's headers, and only a search of what the
# compiler reads catches it. The standard library's headers, preprocessed along, name none of them.
cmake_minimum_required(VERSION 3.25)

# Each library: the files that are its headers (a regular expression on their path) and its names.
set(libraries SDL libpng libjpeg pugixml cairo FreeType)
# SDL's names (SDL_Window, SDL_Scancode), its integer types (Uint32) and SDL_mixer's (Mix_Chunk).
set(SDL_files "/SDL2/|/SDL[A-Za-z0-9_]*\\.h$")
set(SDL_names "_?(SDL|Mix)_[A-Za-z0-9_]*|[SU]int(8|16|32|64)")
set(libpng_files "/libpng[0-9]*/|/png(conf|libconf)?\\.h$")
set(libpng_names "png_[A-Za-z0-9_]*|PNG_[A-Za-z0-9_]*")
set(libjpeg_files "/(jpeglib|jconfig|jmorecfg|jerror|turbojpeg)\\.h$")
set(libjpeg_names "jpeg_[A-Za-z0-9_]*|JPEG_[A-Za-z0-9_]*|j_(common|compress|decompress)_ptr|J(SAMPLE|SAMPROW|SAMPARRAY|DIMENSION|COEF|OCTET)[A-Za-z0-9_]*")
set(pugixml_files "/pugi(xml|config)\\.hpp$")
set(pugixml_names "pugi|PUGIXML_[A-Za-z0-9_]*")
set(cairo_files "/cairo/|/cairo[A-Za-z0-9_-]*\\.h$")
set(cairo_names "_?cairo_[A-Za-z0-9_]*|CAIRO_[A-Za-z0-9_]*")
set(FreeType_files "/freetype2?/|/ft2build\\.h$")
set(FreeType_names "FT_[A-Za-z0-9_]*|FREETYPE_[A-Za-z0-9_]*")

# The folder's own path taken as it is, not as a pattern: a clone's path may hold brackets.
include(${CMAKE_CURRENT_LIST_DIR}/ClonePath.cmake)
tessalines_glob_folder(public_pattern ${PUBLIC_ROOT})
file(GLOB_RECURSE headers RELATIVE ${PUBLIC_ROOT} ${public_pattern}/*.hpp)
list(SORT headers)
set(unit "")
foreach(header IN LISTS headers)
  string(APPEND unit "#include \"${header}\"\n")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/public-headers.cpp "${unit}")
execute_process(
  COMMAND ${QUIT_SIGNALS_AS_PARENT} ${COMPILER} -std=c++20 -E -dD -I${PUBLIC_ROOT} ${WORK_DIR}/public-headers.cpp
  OUTPUT_FILE ${WORK_DIR}/public-headers.ii
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The public platform headers do not compile on their own include folder, without "
                      "the include folders of SDL, cairo, FreeType or any other library:\n${errors}")
endif()
file(READ ${WORK_DIR}/public-headers.ii text)

set(report "")
# The library headers that were read, each with the header of ours that reached it first.
string(REGEX MATCHALL "\n# [0-9]+ \"[^\"]*\"( [0-9 ]+)?" markers "${text}")
set(ours "")
set(seen "")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^\n# [0-9]+ \"([^\"]*)\".*$" "\\1" file "${marker}")
  string(FIND "${file}" "${PUBLIC_ROOT}/" in_ours)
  if(in_ours EQUAL 0)
    string(REPLACE "${PUBLIC_ROOT}/" "" ours "${file}")
    continue()
  endif()
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${file}")
  foreach(library IN LISTS libraries)
    if(file MATCHES "${${library}_files}")
      string(APPEND report "\n  ${ours}: includes ${library}'s ${file}")
    endif()
  endforeach()
endforeach()

# Each library's names, reported where they first appear, up to a few (an included SDL header
# names thousands).
foreach(library IN LISTS libraries)
  set(rest "${text}")
  set(file "")
  set(reported 0)
  while(reported LESS 5)
    string(REGEX MATCH "[^A-Za-z0-9_](${${library}_names})[^A-Za-z0-9_]" match "${rest}")
    if(NOT match)
      break()
    endif()
    string(FIND "${rest}" "${match}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    # The file is the one named by the last line marker before the name.
    string(REGEX MATCHALL "\n# [0-9]+ \"[^\"]*\"" markers "${before}")
    if(markers)
      list(GET markers -1 marker)
      string(REGEX REPLACE "^\n# [0-9]+ \"([^\"]*)\"$" "\\1" file "${marker}")
      string(REPLACE "${PUBLIC_ROOT}/" "" file "${file}")
    endif()
    string(LENGTH "${match}" length)
    math(EXPR inner "${length} - 2")
    string(SUBSTRING "${match}" 1 ${inner} name)
    string(APPEND report "\n  ${file}: ${library}'s ${name}")
    math(EXPR reported "${reported} + 1")
    # Past the name, keeping the character after it, which may start the next one.
    math(EXPR after "${at} + ${length} - 1")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
endforeach()

if(report)
  message(FATAL_ERROR "Public platform headers read or name the libraries only the platform links; keep "
                      "those in a platform-internal header (TESSALINES_PLATFORM_INTERNAL_HEADERS in "
                      "CMakeLists.txt):${report}")
endif()
file(TOUCH ${STAMP})
