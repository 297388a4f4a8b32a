# golden-diff/ emptied before a ctest run, and the run failed, naming why, when an earlier run's
# pictures could not be removed. The two ctest entries of the fixture golden_diff run it:
#   cmake -DSTEP=empty -DFOLDER=<build>/golden-diff -DQUIT_SIGNALS_AS_PARENT=<launcher> -P GoldenDiff.cmake
#   cmake -DSTEP=report -DFOLDER=<build>/golden-diff -DQUIT_SIGNALS_AS_PARENT=<launcher> -P GoldenDiff.cmake
# "empty" (the setup, which every other entry requires) moves the folder aside, as
# <FOLDER>.earlier.<random>, which needs only the right to write in the build folder: the folder the
# run's entries write in is new whatever an earlier run left. It then removes what was moved aside
# where it can. "report" (the cleanup, which runs after every other entry, and alone under ctest
# --rerun-failed) tries again and fails, naming the first thing it could not remove and the cause.
# It reads nothing that "empty" wrote: what is left beside the folder is the whole story.

include(${CMAKE_CURRENT_LIST_DIR}/../../tools/ClonePath.cmake)

# Removes every folder moved aside; sets <out> to the first file left and rm's cause, empty when all
# went.
function(remove_the_earlier out)
  tessalines_glob_folder(pattern ${FOLDER})
  file(GLOB earlier LIST_DIRECTORIES true ${pattern}.earlier.*)
  set(${out} "" PARENT_SCOPE)
  if(NOT earlier)
    return()
  endif()
  # rm, not file(REMOVE_RECURSE), which says nothing of what it could not remove. Started through
  # the launcher, as every program a check runs (docs/TESTING.md, "Quit signals").
  execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} rm -rf -- ${earlier} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    # rm names each entry it could not remove, but quoted for a shell (an accented letter as
    # $'\303\251'): its cause is taken from it, and the first thing left is named as it is.
    string(REGEX REPLACE "\n.*" "" cause "${error}")
    string(REGEX REPLACE ".*: " "" cause "${cause}")
    if(cause STREQUAL "")
      set(cause "rm ended with ${result}")
    endif()
    set(first "${earlier}")
    list(GET first 0 first)
    foreach(folder IN LISTS earlier)
      tessalines_glob_folder(pattern "${folder}")
      file(GLOB_RECURSE left LIST_DIRECTORIES false "${pattern}/*")
      if(left)
        list(SORT left)
        list(GET left 0 first)
        break()
      endif()
    endforeach()
    set(${out} "${first}: ${cause}" PARENT_SCOPE)
  endif()
endfunction()

if(STEP STREQUAL "empty")
  if(EXISTS ${FOLDER})
    string(RANDOM LENGTH 12 suffix)
    file(RENAME ${FOLDER} ${FOLDER}.earlier.${suffix} RESULT moved)
    if(NOT moved EQUAL 0)
      message(FATAL_ERROR " ${FOLDER} holds an earlier run's pictures and cannot be moved aside: ${moved}")
    endif()
  endif()
  # What is left is "report"'s to name, once every entry has run: it holds up none of them.
  remove_the_earlier(cause)
elseif(STEP STREQUAL "report")
  remove_the_earlier(cause)
  if(cause)
    # The leading space keeps CMake from folding the line.
    message(FATAL_ERROR " An earlier run's pictures, moved aside from ${FOLDER}, cannot be removed: ${cause}")
  endif()
else()
  message(FATAL_ERROR "STEP must be empty or report, not \"${STEP}\"")
endif()
