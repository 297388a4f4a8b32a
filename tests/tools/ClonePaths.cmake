# Which characters a clone's path may hold, run as the ctest entry clone_paths runs it:
#   cmake -DSOURCE_DIR=<the sources> -DNINJA=<ninja> -DC_COMPILER=<cc> -DC_COMPILER_ID=<GNU>
#         -DC_COMPILER_VERSION=<version> (CXX_COMPILER... the same) -DWORK_DIR=<dir>
#         -DQUIT_SIGNALS_AS_PARENT=<launcher> [-DONLY=<folder name>[;<folder name>...]] -P ClonePaths.cmake
# - The refused ones stop the configure of the project itself before its checks of the compiler,
#   naming the character: its build folder is made in a folder of such a name. So does a clone in
#   such a folder, its build folder outside it (the fixture project below, which refuses as the
#   project does).
# - In a folder of each other name of the table below, the fixture project of clone-paths/ (which reads
#   its path through tools/ClonePath.cmake, as the project does) builds in a build folder of its own
#   and then builds only what changed: nothing after a build, the one object that includes a header
#   after that header is touched, the custom command and its one dependent after a file that only
#   the command's dependency file names is touched; and a compile that fails fails the build. Glob
#   characters in the name check the glob escape too: the fixture's sources are found by a glob of
#   its folder, and a folder beside it that an unescaped pattern would match holds a source that does
#   not compile.
# - A build folder outside such a folder gets a warning naming a character ninja cannot read, and
#   none for one it reads.
# ONLY runs the cases of those folder names alone (a test runs a few under a stream of hang-ups).
# Every cmake and ninja starts through run(), and so through the launcher, as every program a check
# runs, in a process group of their own: ninja takes a hang-up of ctest's group for an interrupt
# whatever it ignores (docs/TESTING.md, "Quit signals").
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set_property(GLOBAL PROPERTY failures "")

function(fail case what output)
  set_property(GLOBAL APPEND_STRING PROPERTY failures "\n- ${case}: ${what}\n${output}\n")
endfunction()

# Whether the cases of the folder <name> run.
function(wanted name out)
  list(FIND ONLY "${name}" at)
  if(DEFINED ONLY AND at EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Runs cmake or ninja through the launcher, in a process group of its own, setting <status> and
# <output> (both streams). Each argument after those two reaches the program as it was given: a
# semicolon or a lone bracket in a path, which a list would split or join, stays in its argument.
function(run status output)
  set(arguments "")
  math(EXPR last "${ARGC} - 1")
  foreach(at RANGE 2 ${last})
    string(APPEND arguments " \"\${ARGV${at}}\"")
  endforeach()
  cmake_language(EVAL CODE "execute_process(COMMAND \"\${QUIT_SIGNALS_AS_PARENT}\" --starts-others --own-group${arguments}
                  OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE result)")
  set(${status} "${result}" PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Checks a configure that must stop naming the character, before any check of the compiler.
function(expect_refused case status output report)
  # CMake breaks its messages' lines where it likes.
  string(REGEX REPLACE "[ \n]+" " " said "${output}")
  if(status EQUAL 0)
    fail("${case}" "the configure passed" "${output}")
  elseif(output MATCHES "compiler identification")
    fail("${case}" "refused only after the checks of the compiler" "${output}")
  elseif(NOT said MATCHES "${report}")
    fail("${case}" "the configure failed without naming it (\"${report}\")" "${output}")
  endif()
endfunction()

# The project's own configure, with its build folder in a folder whose name holds the character; then
# the fixture copied into such a folder, configured from a build folder outside it.
function(refused name character report)
  wanted("${name}" wanted)
  if(NOT wanted)
    return()
  endif()
  run(status output ${CMAKE_COMMAND} -S "${SOURCE_DIR}" "-B${WORK_DIR}/refused/${name}/build" -G Ninja
      -DCMAKE_MAKE_PROGRAM=${NINJA} ${ARGN})
  expect_refused("a build folder in \"${name}\" (${character})" "${status}" "${output}" "${report}")
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/clone-paths/ DESTINATION "${WORK_DIR}/refused-clone/${name}")
  run(status output ${CMAKE_COMMAND} "-S${WORK_DIR}/refused-clone/${name}" -B "${WORK_DIR}/refused-clone-build"
      ${fixture_options} ${ARGN})
  expect_refused("a clone in \"${name}\" (${character}), built outside it" "${status}" "${output}" "${report}")
  file(REMOVE_RECURSE ${WORK_DIR}/refused-clone-build)
endfunction()

# The compilers are the project's, known already: their checks would take most of the time.
set(fixture_options -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA} -DCLONE_PATH_MODULE=${SOURCE_DIR}/tools/ClonePath.cmake)
foreach(language C CXX)
  list(APPEND fixture_options -DCMAKE_${language}_COMPILER=${${language}_COMPILER}
       -DCMAKE_${language}_COMPILER_ID_RUN=ON -DCMAKE_${language}_COMPILER_ID=${${language}_COMPILER_ID}
       -DCMAKE_${language}_COMPILER_VERSION=${${language}_COMPILER_VERSION} -DCMAKE_${language}_COMPILER_FORCED=ON)
endforeach()

string(ASCII 59 semicolon)
refused("semi${semicolon}colon" "a semicolon" "holds a semicolon \\(;\\)")
refused("line\nbreak" "a line break" "holds a line break")
refused("tab\tulation" "a tab" "holds a tab")
refused("double\"quote" "a double quote" "holds a double quote \\(\"\\)")
refused("number#sign" "a number sign" "holds a number sign \\(#\\)")
refused("co:lon" "a colon, with the tests" "holds a colon \\(:\\)" -DTESSALINES_TESTS=ON)
refused("less<" "a less-than sign" "holds a less-than sign \\(<\\)")
refused("greater>" "a greater-than sign" "holds a greater-than sign \\(>\\)")
refused("pipe|" "a vertical bar" "holds a vertical bar \\(\\|\\)")
# The counts are the whole path's, whose folders above may hold brackets in pairs.
refused("open[bracket" "an opening bracket alone" "holds [0-9]+ opening square bracket\\(s\\) \\(\\[\\) and [0-9]+ closing")
refused("close]bracket" "a closing bracket alone" "holds [0-9]+ opening square bracket\\(s\\) \\(\\[\\) and [0-9]+ closing")

# With the tests left to whether GoogleTest is found, as the README's first configure line leaves
# them, the colon is refused too, once GoogleTest is found (this check exists only when it is):
# after the checks of the compiler, which come before that search.
wanted("auto:colon" wanted)
if(wanted)
  set(case "a build folder in \"auto:colon\" (a colon, with the tests left to AUTO)")
  run(status output ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/refused/auto:colon/build" -G Ninja
      -DCMAKE_MAKE_PROGRAM=${NINJA} -DTESSALINES_TESTS=AUTO -DTESSALINES_BENCH=OFF)
  string(REGEX REPLACE "[ \n]+" " " said "${output}")
  if(status EQUAL 0)
    fail("${case}" "the configure passed" "${output}")
  elseif(NOT said MATCHES "holds a colon \\(:\\)")
    fail("${case}" "the configure failed without naming it" "${output}")
  endif()
endif()

# The objects and custom commands that the fixture's next build would run, from ninja's dry run.
function(next_work build out)
  run(status output ${NINJA} -C ${build} -n -d explain)
  string(REGEX MATCHALL "(Building (C|CXX) object|Generating) [^\n]*" work "${output}")
  list(SORT work)
  set(${out} "${work}" PARENT_SCOPE)
  set(explained "${output}" PARENT_SCOPE)
endfunction()

# Sets the file's time to now, past every output of the build before (the file system's clock moves
# in steps of a few milliseconds, and ninja rebuilds only what is strictly older than an input).
function(touch file)
  run(status output ${CMAKE_COMMAND} -E sleep 0.05)
  file(TOUCH ${file})
endfunction()

# Touches the file and checks that the next build runs exactly the work expected, then does it and
# leaves nothing to do.
function(expect_after_touch case build file)
  touch(${file})
  next_work(${build} work)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT work STREQUAL expected)
    get_filename_component(name ${file} NAME)
    fail("${case}" "after ${name} was touched the build would run [${work}], not [${expected}]" "${explained}")
    return()
  endif()
  run(status output ${NINJA} -C ${build})
  next_work(${build} work)
  if(work OR NOT explained MATCHES "no work to do")
    fail("${case}" "a build after the one that followed the touch still has work" "${explained}")
  endif()
endfunction()

# builds_only_what_changed(<folder name> <what it holds> [DECOY <folder>] [OUTSIDE] [WARNS <character>])
# The fixture in a folder of that name, built in a build folder inside it, or OUTSIDE it (in a folder
# of a plain name). DECOY: a folder beside the clone that the name, read as an unescaped glob
# pattern, would match, holding a source that does not compile. WARNS: the configure must warn,
# naming the character, that every build compiles everything (it does: nothing more is checked);
# otherwise it must not warn.
function(builds_only_what_changed name character)
  cmake_parse_arguments(ARG "OUTSIDE" "DECOY;WARNS" "" ${ARGN})
  wanted("${name}" wanted)
  if(NOT wanted)
    return()
  endif()
  set(folder "${WORK_DIR}/${name}")
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/clone-paths/ DESTINATION "${folder}")
  if(ARG_DECOY)
    file(WRITE "${WORK_DIR}/${ARG_DECOY}/stray.c" "#error found by a glob of the clone's folder that matched this one\n")
  endif()
  if(ARG_OUTSIDE)
    string(MAKE_C_IDENTIFIER "${name}" plain)
    set(build "${WORK_DIR}/outside-builds/${plain}")
    set(case "a build folder outside a clone in \"${name}\" (${character})")
  else()
    set(build "${folder}/build")
    set(case "a clone in \"${name}\" (${character})")
  endif()
  run(status output ${CMAKE_COMMAND} -S "${folder}" -B "${build}" ${fixture_options})
  string(REGEX REPLACE "[ \n]+" " " said "${output}")
  if(NOT status EQUAL 0)
    fail("${case}" "the configure failed" "${output}")
    return()
  elseif(ARG_WARNS)
    if(NOT said MATCHES "CMake Warning.*holds \"${ARG_WARNS}\".*every build will compile everything again")
      fail("${case}" "the configure did not warn, naming \"${ARG_WARNS}\"" "${output}")
    endif()
    return()
  elseif(output MATCHES "CMake Warning")
    fail("${case}" "the configure warned, yet this build folder builds only what changed" "${output}")
  endif()
  run(status output ${NINJA} -C "${build}")
  if(NOT status EQUAL 0)
    fail("${case}" "the build failed" "${output}")
    return()
  endif()
  next_work("${build}" work)
  if(work OR NOT explained MATCHES "no work to do")
    fail("${case}" "a build after a build still has work" "${explained}")
    return()
  endif()
  expect_after_touch("${case}" "${build}" "${folder}/touched.h" "Building CXX object CMakeFiles/fixture.dir/with_header.cpp.o")
  expect_after_touch("${case}" "${build}" "${folder}/named_in_depfile.h" "Generating generated.h"
                     "Building C object CMakeFiles/fixture.dir/main.c.o")
  # The compiler's failure is the build's, whatever rewrites its dependency file after it.
  touch("${folder}/touched.h")
  file(WRITE "${folder}/touched.h" "#error a compile that fails\n")
  run(status output ${NINJA} -C "${build}")
  if(status EQUAL 0)
    fail("${case}" "a build whose compile failed passed" "${output}")
  endif()
endfunction()

# Characters ninja cannot read in a dependency file, escaped or not.
builds_only_what_changed("single'quote" "a single quote")
builds_only_what_changed("R&D" "an ampersand")
builds_only_what_changed("star*" "a star" DECOY "starfish")
builds_only_what_changed("question?" "a question mark" DECOY "questions")
builds_only_what_changed("back`quote" "a backquote")
builds_only_what_changed("caret^" "a caret")
# Characters the compiler escapes in a dependency file.
builds_only_what_changed("a space" "a space")
builds_only_what_changed("dollar$sign" "a dollar sign")
# Both kinds together, as in a contributor's folder: the rewritten paths keep the compiler's escapes.
builds_only_what_changed("Projets d'été [2026]" "a space beside a single quote" DECOY "Projets d'été 2")
# Characters ninja reads as they are.
builds_only_what_changed("été" "accented letters")
builds_only_what_changed("paren(" "a parenthesis")
builds_only_what_changed("[2026]" "brackets" DECOY "0")
builds_only_what_changed("close]open[" "a closing bracket before an opening one")
builds_only_what_changed("comma," "a comma")
builds_only_what_changed("bang!" "an exclamation mark")
builds_only_what_changed("co:lon" "a colon, without the tests")

# A build folder outside the clone: the path from it to the sources keeps the character, which ninja
# cannot read in a dependency file (a single quote) or reads as the compiler escapes it ($$).
builds_only_what_changed("out'side" "a single quote" OUTSIDE WARNS "'")
builds_only_what_changed("d$x" "a dollar sign" OUTSIDE)

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  message(FATAL_ERROR "Paths the build does not take as it should (the folders are left in ${WORK_DIR}):${failures}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
