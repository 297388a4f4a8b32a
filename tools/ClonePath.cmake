# What the path of a clone (and of a build folder) may hold, and how the build copes with what it
# holds. Included by CMakeLists.txt before project(), by tools/check-public-headers.cmake, and by the
# fixture project of the clone_paths check (tests/tools/clone-paths/), so all of them read a path the
# same way. README.md ("Testing") says what a contributor's path may hold.

# Stops the configure with the message. CMake writes its cache into the build folder all the same,
# and the cache ties the folder to this path: once the clone is renamed as the refusal asks, the next
# configure would stop on CMake's own "is different than the directory" and "does not match the
# source" errors. Without the source folder in the cache the second is not raised, and the configure
# gets as far as tessalines_refuse_stale_cache(), which names the folder to remove.
# The text is one argument, quoted: a path's semicolon would otherwise split it.
function(tessalines_refuse text)
  unset(CMAKE_HOME_DIRECTORY CACHE)
  message(FATAL_ERROR "${text}")
endfunction()

# A build folder whose cache a refused configure wrote at another path (the clone renamed since):
# CMake has already said that the cache "is different", in words that do not say what to do.
# (The same folder reached through another path, a link's, is no stale cache: CMake takes it.)
function(tessalines_refuse_stale_cache)
  if(NOT DEFINED CACHE{CMAKE_CACHEFILE_DIR})
    return()
  endif()
  file(REAL_PATH "$CACHE{CMAKE_CACHEFILE_DIR}" made)
  file(REAL_PATH "${CMAKE_BINARY_DIR}" now)
  if(NOT made STREQUAL now)
    message(FATAL_ERROR "The build folder \"${CMAKE_BINARY_DIR}\" was made by a configure at "
                        "\"$CACHE{CMAKE_CACHEFILE_DIR}\": remove \"${CMAKE_BINARY_DIR}\" and configure again.")
  endif()
endfunction()

# Stops the configure when the source or the build folder's path holds the character, naming it and
# saying why, rather than leaving it to fail later in a way that names neither.
function(tessalines_refuse_in_paths character name why)
  foreach(folder IN ITEMS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    string(FIND "${folder}" "${character}" at)
    if(at GREATER_EQUAL 0)
      tessalines_refuse("The path \"${folder}\" holds ${name}: ${why}. Clone (or build) in a folder whose path holds none (README.md, \"Testing\").")
    endif()
  endforeach()
endfunction()

# CMake's lists count square brackets: past a closing bracket without an opening one before it, or
# an opening one never closed, the list's semicolons no longer separate anything. Its check of the
# compiler splits the compiler's output, which names the build folder, into such a list, and loses
# the library folders of the machine (GoogleTest is then "not found"). A path holding as many
# opening brackets as closing ones, in any order, leaves the count where it was.
function(tessalines_refuse_unbalanced_brackets)
  foreach(folder IN ITEMS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    string(REGEX REPLACE "[^[]" "" opening "${folder}")
    string(REGEX REPLACE "[^]]" "" closing "${folder}")
    string(LENGTH "${opening}" opening)
    string(LENGTH "${closing}" closing)
    if(NOT opening EQUAL closing)
      string(CONCAT text "The path \"${folder}\" holds ${opening} opening square bracket(s) ([) and "
                    "${closing} closing one(s) (]): CMake's lists count square brackets, and past one "
                    "without its pair their semicolons no longer separate items, so its check of the "
                    "compiler loses the machine's library folders. Clone (or build) in a folder whose "
                    "path holds its brackets in pairs, or none (README.md, \"Testing\").")
      tessalines_refuse("${text}")
    endif()
  endforeach()
endfunction()

# Every refusal that can be made before project(), whose checks of the compiler take seconds. The
# colon is refused here when the tests are asked for (ON); when they are built because GoogleTest is
# found (AUTO), tests/CMakeLists.txt refuses it once that is known.
# (A backslash never gets here: CMake reads it as a folder separator, and finds no such folder.)
function(tessalines_refuse_unusable_paths)
  tessalines_refuse_stale_cache()
  tessalines_refuse_in_paths(";" "a semicolon (;)" "CMake takes it for its list separator")
  tessalines_refuse_in_paths("\n" "a line break" "CMake cannot write it into its build files")
  tessalines_refuse_in_paths("\t" "a tab"
    "ninja's log separates its fields with tabs, so the steps whose files it names run again at every build")
  tessalines_refuse_in_paths("\"" "a double quote (\")" "CMake's check of the compiler fails on it")
  tessalines_refuse_in_paths("#" "a number sign (#)"
    "CMake refuses the files the build writes under such a path, and drops the preprocessor definitions that give the tests their files")
  tessalines_refuse_in_paths("<" "a less-than sign (<)" "CMake refuses the files the build writes under such a path")
  tessalines_refuse_in_paths(">" "a greater-than sign (>)" "CMake refuses the files the build writes under such a path")
  tessalines_refuse_in_paths("|" "a vertical bar (|)" "CMake writes it into ninja's build file unescaped, where it ends the list of a step's files")
  tessalines_refuse_unbalanced_brackets()
  if(TESSALINES_TESTS AND NOT TESSALINES_TESTS STREQUAL "AUTO")
    tessalines_refuse_colon()
  endif()
endfunction()

function(tessalines_refuse_colon)
  tessalines_refuse_in_paths(":" "a colon (:)" "the tests put folders of the build on PATH and LD_LIBRARY_PATH")
endfunction()

# A folder's path as a file(GLOB) pattern that matches that folder alone: a clone's path may hold
# brackets ("Projets [2026]"), which the pattern would read as a set of characters, and the stars
# and question marks that a folder name may hold as well.
function(tessalines_glob_folder out folder)
  string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${folder}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# The characters of a path that ninja (1.11) cannot read in a dependency file, escaped or not.
# (Spaces and accented letters are read; the others it cannot read are refused above.)
set(TESSALINES_DEPFILE_UNREADABLE "[&'*?^`]")
# The dollar sign too, in the paths of the clone and of the build folder: the compiler writes it
# doubled, which ninja reads, but CMake's rewriting of a custom command's dependency file does not.
set(TESSALINES_DEPFILE_REWRITTEN "[$&'*?^`]")

# Under ninja, when the source or the build folder's path holds such a character, every compiler and
# every custom command of tessalines_add_depfile_command() write dependency files whose paths are
# relative to the build folder (tools/relative-deps.sh), so a build with nothing changed builds
# nothing. When even the path from the build folder to the sources holds one that ninja cannot read
# (a build folder outside the clone, in a folder of such a name), the configure step says so: the
# sources' paths cannot be read, and every build compiles everything. (A dollar sign there is
# written doubled, by the compiler and by the rewrite alike, which ninja reads.) Any other path
# builds as it is, with nothing added.
# Called after project(), before the targets.
function(tessalines_relative_depfiles)
  set(TESSALINES_RELATIVE_DEPFILES "" PARENT_SCOPE)
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    return()
  endif()
  if(NOT CMAKE_SOURCE_DIR MATCHES "${TESSALINES_DEPFILE_REWRITTEN}"
     AND NOT CMAKE_BINARY_DIR MATCHES "${TESSALINES_DEPFILE_REWRITTEN}")
    return()
  endif()
  file(RELATIVE_PATH source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
  string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
  if(source_from_build MATCHES "(${TESSALINES_DEPFILE_UNREADABLE})")
    message(WARNING "The path from the build folder \"${CMAKE_BINARY_DIR}\" to the sources "
                    "(\"${source_from_build}\") holds \"${CMAKE_MATCH_1}\", which ninja cannot read in the "
                    "compiler's lists of the files each object depends on: every build will compile "
                    "everything again. Make the build folder inside the clone (build/, build-asan/), or "
                    "clone in a folder whose path holds none of & ' * ? ` ^ (README.md, \"Testing\").")
  endif()
  set(rewrite "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/relative-deps.sh" "--build=${CMAKE_BINARY_DIR}"
      "--source=${CMAKE_SOURCE_DIR}" "--source-from-build=${source_from_build}")
  set(TESSALINES_RELATIVE_DEPFILES "${rewrite}" PARENT_SCOPE)
  foreach(language C CXX)
    set(CMAKE_${language}_COMPILER_LAUNCHER ${rewrite} ${CMAKE_${language}_COMPILER_LAUNCHER} PARENT_SCOPE)
  endforeach()
endfunction()

# add_custom_command() for a command that writes a dependency file (DEPFILE, in the build folder), as
# the compiler writes them, with absolute paths. When tessalines_relative_depfiles() rewrites them,
# the command's file is rewritten after it and handed to ninja as it is: CMake's own rewriting of it,
# which would come after, makes the source paths absolute again (and leaves a $ unescaped). ninja
# then reads the file's paths from the top build folder, so the command belongs to the top folder's
# CMakeLists.txt or a file it includes; the file is named relative to that folder too, since CMake
# writes that name into build.ninja without escaping a $.
function(tessalines_add_depfile_command)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "DEPFILE" "")
  if(NOT ARG_DEPFILE)
    message(FATAL_ERROR "tessalines_add_depfile_command: no DEPFILE")
  endif()
  if(NOT TESSALINES_RELATIVE_DEPFILES)
    add_custom_command(${ARGV})
    return()
  endif()
  if(NOT CMAKE_CURRENT_BINARY_DIR STREQUAL CMAKE_BINARY_DIR)
    message(FATAL_ERROR "tessalines_add_depfile_command: only in the top folder's CMakeLists.txt")
  endif()
  file(RELATIVE_PATH depfile "${CMAKE_BINARY_DIR}" "${ARG_DEPFILE}")
  set(arguments)
  set(previous)
  foreach(argument IN LISTS ARGV)
    if(previous STREQUAL "DEPFILE")
      set(argument "${depfile}")
    endif()
    list(APPEND arguments "${argument}")
    set(previous "${argument}")
  endforeach()
  cmake_policy(PUSH)
  cmake_policy(SET CMP0116 OLD)
  add_custom_command(${arguments} COMMAND ${TESSALINES_RELATIVE_DEPFILES} --depfile ${depfile})
  cmake_policy(POP)
endfunction()
