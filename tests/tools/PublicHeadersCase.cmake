# One case of tools/check-public-headers.cmake on a fixture folder, judged as the build judges it:
# by the check's exit status (the build stops on a failing command) and by its stamp (the build's
# output), and then by its report. A report that came out as a mere warning would leave the build
# going, so a case that must fail needs both a failing exit and its report.
#   cmake -DCHECK=<script> -DCOMPILER=<c++> -DPUBLIC_ROOT=<fixture> -DWORK_DIR=<dir>
#         [-DREPORT=<regular expression>] -DQUIT_SIGNALS_AS_PARENT=<launcher> -P PublicHeadersCase.cmake
# Without REPORT the fixture must pass. The check, and the compiler it runs, start through the
# suite's launcher (docs/TESTING.md, "Quit signals").
set(stamp ${WORK_DIR}/checked)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${QUIT_SIGNALS_AS_PARENT} --starts-others ${CMAKE_COMMAND} -DCOMPILER=${COMPILER} -DPUBLIC_ROOT=${PUBLIC_ROOT}
          -DWORK_DIR=${WORK_DIR} -DSTAMP=${stamp} -DQUIT_SIGNALS_AS_PARENT=${QUIT_SIGNALS_AS_PARENT} -P ${CHECK}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE status)
if(NOT DEFINED REPORT)
  if(NOT status EQUAL 0 OR NOT EXISTS ${stamp})
    message(FATAL_ERROR "the check refused a fixture it must pass (exit ${status}):\n${output}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "the check exited 0 on a fixture it must refuse, so the build would go on; "
                      "what it said:\n${output}")
endif()
if(EXISTS ${stamp})
  message(FATAL_ERROR "the check wrote its stamp on a fixture it must refuse (exit ${status}):\n${output}")
endif()
if(NOT output MATCHES "${REPORT}")
  message(FATAL_ERROR "the check failed (exit ${status}) without the report \"${REPORT}\":\n${output}")
endif()
