# golden-diff/ emptied before a ctest run, and the run failed, naming why, when it could not be. The
# two ctest entries of the fixture golden_diff run it:
#   cmake -DSTEP=empty -DFOLDER=<build>/golden-diff -DRECORD=<file> -DQUIT_SIGNALS_AS_PARENT=<launcher> -P GoldenDiff.cmake
#   cmake -DSTEP=report -DFOLDER=<build>/golden-diff -DRECORD=<file> -P GoldenDiff.cmake
# "empty" (the setup, which every other entry requires) passes whatever came of it: a folder that
# cannot be emptied (pictures a run as root left there, seen by an ordinary user) must not keep the
# suite from running. What it could not do it writes in RECORD, and "report" (the cleanup, which runs
# after every other entry) fails with that line and removes RECORD.
if(STEP STREQUAL "empty")
  # A record of an earlier run that ended before its report is no news of this one.
  file(REMOVE ${RECORD})
  # rm, not file(REMOVE_RECURSE), which says nothing of what it could not remove. Started through the
  # launcher, as every program a check runs (docs/TESTING.md, "Quit signals").
  execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} rm -rf -- ${FOLDER} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    # rm names each entry it could not remove: the first one and its cause are enough to act on.
    string(REGEX REPLACE "\n.*" "" cause "${error}")
    string(REGEX REPLACE "^rm: " "" cause "${cause}")
    if(cause STREQUAL "")
      set(cause "rm ended with ${result}")
    endif()
    file(WRITE ${RECORD} "${FOLDER} could not be emptied, so it may hold an earlier run's pictures: ${cause}")
  endif()
elseif(STEP STREQUAL "report")
  if(EXISTS ${RECORD})
    file(READ ${RECORD} line)
    file(REMOVE ${RECORD})
    # The leading space keeps CMake from folding the line.
    message(FATAL_ERROR " ${line}")
  endif()
else()
  message(FATAL_ERROR "STEP must be empty or report, not \"${STEP}\"")
endif()
