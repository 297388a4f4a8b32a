# Which characters a clone's path may hold, run as the ctest entry clone_paths runs it:
#   cmake -DSOURCE_DIR=<the sources> -DNINJA=<ninja> -DC_COMPILER=<cc> -DC_COMPILER_ID=<GNU>
#         -DC_COMPILER_VERSION=<version> (CXX_COMPILER... the same) -DWORK_DIR=<dir>
#         -DQUIT_SIGNALS_AS_PARENT=<launcher> -P ClonePaths.cmake
# - The refused ones stop the configure of the project itself before its checks of the compiler,
#   naming the character: its build folder is made in a folder of such a name.
# - In a folder of each other name of the table below, the fixture project of clone-paths/ (which reads
#   its path through tools/ClonePath.cmake, as the project does) builds in a build folder of its own
#   and then builds only what changed: nothing after a build, the one object that includes a header
#   after that header is touched, the custom command and its one dependent after a file that only
#   the command's dependency file names is touched. Brackets in the name check the glob escape too:
#   the fixture's sources are found by a glob of its folder.
# - A build folder outside such a folder gets a warning naming the character ninja cannot read.
# cmake and ninja start through the launcher, as every program a check runs (docs/TESTING.md, "Quit
# signals").
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set_property(GLOBAL PROPERTY failures "")

function(fail case what output)
  set_property(GLOBAL APPEND_STRING PROPERTY failures "\n- ${case}: ${what}\n${output}\n")
endfunction()

# Runs cmake or ninja with the arguments given, setting <status> and <output> (both streams).
function(run status output)
  execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} --starts-others ${ARGN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE text RESULT_VARIABLE result)
  set(${status} "${result}" PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The project's own configure, with its build folder in a folder whose name holds the character.
# Its checks of the compiler come after the refusals: their report means the refusal came too late.
function(refused name character report)
  set(case "a build folder in \"${name}\" (${character})")
  # Not through run(): its arguments pass through a list, which a semicolon would split.
  execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} --starts-others ${CMAKE_COMMAND} -S ${SOURCE_DIR}
                          "-B${WORK_DIR}/refused/${name}/build" -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA} ${ARGN}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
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

string(ASCII 59 semicolon)
refused("semi${semicolon}colon" "a semicolon" "holds a semicolon \\(;\\)")
refused("line\nbreak" "a line break" "holds a line break")
refused("double\"quote" "a double quote" "holds a double quote \\(\"\\)")
refused("number#sign" "a number sign" "holds a number sign \\(#\\)")
refused("co:lon" "a colon, with the tests" "holds a colon \\(:\\)" -DTESSALINES_TESTS=ON)
refused("less<" "a less-than sign" "holds a less-than sign \\(<\\)")
refused("greater>" "a greater-than sign" "holds a greater-than sign \\(>\\)")
refused("pipe|" "a vertical bar" "holds a vertical bar \\(\\|\\)")
# The counts are the whole path's, whose folders above may hold brackets in pairs.
refused("open[bracket" "an opening bracket alone" "holds [0-9]+ opening square bracket\\(s\\) \\(\\[\\) and [0-9]+ closing")
refused("close]bracket" "a closing bracket alone" "holds [0-9]+ opening square bracket\\(s\\) \\(\\[\\) and [0-9]+ closing")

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
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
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

function(builds_only_what_changed name character)
  set(case "a clone in \"${name}\" (${character})")
  set(folder "${WORK_DIR}/${name}")
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/clone-paths/ DESTINATION "${folder}")
  set(build "${folder}/build")
  run(status output ${CMAKE_COMMAND} -S "${folder}" -B "${build}" ${fixture_options})
  if(NOT status EQUAL 0)
    fail("${case}" "the configure failed" "${output}")
    return()
  elseif(output MATCHES "CMake Warning")
    fail("${case}" "the configure warned about a build folder inside the clone" "${output}")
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
endfunction()

# The compilers are the project's, known already: their checks would take most of the time.
set(fixture_options -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA} -DCLONE_PATH_MODULE=${SOURCE_DIR}/tools/ClonePath.cmake)
foreach(language C CXX)
  list(APPEND fixture_options -DCMAKE_${language}_COMPILER=${${language}_COMPILER}
       -DCMAKE_${language}_COMPILER_ID_RUN=ON -DCMAKE_${language}_COMPILER_ID=${${language}_COMPILER_ID}
       -DCMAKE_${language}_COMPILER_VERSION=${${language}_COMPILER_VERSION} -DCMAKE_${language}_COMPILER_FORCED=ON)
endforeach()
# Characters ninja cannot read in a dependency file, escaped or not.
builds_only_what_changed("single'quote" "a single quote")
builds_only_what_changed("R&D" "an ampersand")
builds_only_what_changed("star*" "a star")
builds_only_what_changed("question?" "a question mark")
builds_only_what_changed("back`quote" "a backquote")
builds_only_what_changed("caret^" "a caret")
# Characters the compiler escapes in a dependency file.
builds_only_what_changed("a space" "a space")
builds_only_what_changed("dollar$sign" "a dollar sign")
# Both kinds together, as in a contributor's folder: the rewritten paths keep the compiler's escapes.
builds_only_what_changed("Projets d'été [2026]" "a space beside a single quote")
# Characters ninja reads as they are.
builds_only_what_changed("été" "accented letters")
builds_only_what_changed("paren(" "a parenthesis")
builds_only_what_changed("[2026]" "brackets")
builds_only_what_changed("close]open[" "a closing bracket before an opening one")
builds_only_what_changed("comma," "a comma")
builds_only_what_changed("bang!" "an exclamation mark")
builds_only_what_changed("co:lon" "a colon, without the tests")

# A build folder outside the clone: the path from it to the sources keeps the character.
set(case "a build folder outside a clone in \"out'side\"")
file(COPY ${CMAKE_CURRENT_LIST_DIR}/clone-paths/ DESTINATION "${WORK_DIR}/out'side")
run(status output ${CMAKE_COMMAND} -S "${WORK_DIR}/out'side" -B "${WORK_DIR}/outside-build" ${fixture_options})
string(REGEX REPLACE "[ \n]+" " " said "${output}")
if(NOT status EQUAL 0)
  fail("${case}" "the configure failed" "${output}")
elseif(NOT said MATCHES "CMake Warning.*holds \"'\".*every build will compile everything again")
  fail("${case}" "the configure did not warn, naming the single quote" "${output}")
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  message(FATAL_ERROR "Paths the build does not take as it should (the folders are left in ${WORK_DIR}):${failures}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
