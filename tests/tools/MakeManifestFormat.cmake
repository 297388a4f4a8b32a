# make_manifest's printed format, run as the ctest entry make_manifest_format runs it:
#   cmake -DMAKE_MANIFEST=<make_manifest> -DWORK_DIR=<dir> -DQUIT_SIGNALS_AS_PARENT=<launcher> -P MakeManifestFormat.cmake
# make_manifest starts through the launcher, as every program a check runs (docs/TESTING.md, "Quit
# signals").
# make_manifest writes what the program's reader expects: one image whose id and path are the
# same file name gives the canonical one-record text, the path coming back as a text reference.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/graphics)
file(WRITE ${WORK_DIR}/graphics/bg.png "not really a picture")
file(WRITE ${WORK_DIR}/.hidden "left out")
execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} ${MAKE_MANIFEST} --print ${WORK_DIR} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
set(expected "aoy2:idy17:graphics%2Fbg.pngy4:pathR1y4:typey5:IMAGEgh")
if(NOT result EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "make_manifest printed \"${printed}\" (exit ${result}), expected \"${expected}\"")
endif()

# Two files: field names and kinds repeat as references, and ids with spaces are encoded.
file(WRITE "${WORK_DIR}/font/a b.ttf" "x")
execute_process(COMMAND ${QUIT_SIGNALS_AS_PARENT} ${MAKE_MANIFEST} --print ${WORK_DIR} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
set(expected "aoy2:idy16:font%2Fa%20b.ttfy4:pathR1y4:typey4:FONTgoR0y17:graphics%2Fbg.pngR2R5R3y5:IMAGEgh")
if(NOT result EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "make_manifest printed \"${printed}\" (exit ${result}), expected \"${expected}\"")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
