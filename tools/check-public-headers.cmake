# Fails while a public platform header names an SDL or SDL_mixer type, which would let the layers
# above lean on the media libraries that only the platform links. Run by the build:
#   cmake -DCOMPILER=<c++> -DPUBLIC_ROOT=<build>/include/platform-public -DWORK_DIR=<dir>
#         -DSTAMP=<file> -P tools/check-public-headers.cmake
#
# Every header of the public include folder is preprocessed with that folder alone on the include
# path, so including SDL stops the check, and with the macro definitions kept (-dD), so a name
# hidden in a macro is seen too. The output is then searched for SDL's and SDL_mixer's identifiers:
# a forward declaration compiles without SDL's headers, and only a search of what the compiler
# reads catches it. The standard library's headers, preprocessed along, name none of them.
file(GLOB_RECURSE headers RELATIVE ${PUBLIC_ROOT} ${PUBLIC_ROOT}/*.hpp)
list(SORT headers)
set(unit "")
foreach(header IN LISTS headers)
  string(APPEND unit "#include \"${header}\"\n")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/public-headers.cpp "${unit}")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -E -dD -I${PUBLIC_ROOT} ${WORK_DIR}/public-headers.cpp
  OUTPUT_FILE ${WORK_DIR}/public-headers.ii
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The public platform headers do not compile on their own include folder, without "
                      "SDL's or any other library's:\n${errors}")
endif()

file(READ ${WORK_DIR}/public-headers.ii text)
# SDL's names (SDL_Window, SDL_Scancode), its integer types (Uint32) and SDL_mixer's (Mix_Chunk,
# _Mix_Music).
set(sdl_name "(_?(SDL|Mix)_[A-Za-z0-9_]*|[SU]int(8|16|32|64))")
# Names are reported where they first appear, up to a few (an included SDL header names thousands).
set(rest "${text}")
set(file "")
set(report "")
set(reported 0)
while(reported LESS 10)
  string(REGEX MATCH "[^A-Za-z0-9_]${sdl_name}" match "${rest}")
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
  string(REGEX MATCH "${sdl_name}" name "${match}")
  string(APPEND report "\n  ${file}: ${name}")
  math(EXPR reported "${reported} + 1")
  string(LENGTH "${match}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()
if(reported)
  message(FATAL_ERROR "Public platform headers name SDL or SDL_mixer types; keep those in a platform-internal "
                      "header (TESSALINES_PLATFORM_INTERNAL_HEADERS in CMakeLists.txt):${report}")
endif()
file(TOUCH ${STAMP})
