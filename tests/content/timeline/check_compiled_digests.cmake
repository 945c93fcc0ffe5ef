# Compiles a timeline text into a fresh folder and compares the SHA-256 of
# each compiled track with the list in DIGESTS (lines "DIGEST  FILE"); the
# folder must hold exactly the files listed. It holds the show's compiled
# tracks still while its text is rewritten (shorthands, comments, layout).
#
#   cmake -DTRACKC=… -DTIMELINE=… -DDIGESTS=… -DWORK_DIR=… [-DUPDATE=ON] -P check_compiled_digests.cmake
#
# A deliberate change of the show changes the compiled tracks: run it with
# -DUPDATE=ON (the build's target update_timeline_digests does) to write
# the new digests, and commit them with the change.

cmake_minimum_required(VERSION 3.20)

foreach(var TRACKC TIMELINE DIGESTS WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_compiled_digests: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${TRACKC} compile ${TIMELINE} ${WORK_DIR}
                RESULT_VARIABLE compile_result ERROR_VARIABLE compile_errors)
if(NOT compile_result EQUAL 0)
    message(FATAL_ERROR "check_compiled_digests: \"${TIMELINE}\" does not compile: ${compile_errors}")
endif()

file(GLOB compiled RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT compiled)

if(UPDATE)
    set(text "")
    foreach(name ${compiled})
        file(SHA256 ${WORK_DIR}/${name} digest)
        string(APPEND text "${digest}  ${name}\n")
    endforeach()
    file(WRITE ${DIGESTS} "${text}")
    list(LENGTH compiled count)
    message(STATUS "check_compiled_digests: wrote ${count} digests to \"${DIGESTS}\"")
    return()
endif()

file(STRINGS ${DIGESTS} lines)
set(faults "")
set(listed "")
foreach(line ${lines})
    if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
        message(FATAL_ERROR "check_compiled_digests: \"${DIGESTS}\" has a line that is not \"DIGEST  FILE\": ${line}")
    endif()
    set(expected ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    list(APPEND listed ${name})
    if(NOT EXISTS ${WORK_DIR}/${name})
        string(APPEND faults "  ${name} is missing\n")
        continue()
    endif()
    file(SHA256 ${WORK_DIR}/${name} digest)
    if(NOT digest STREQUAL expected)
        string(APPEND faults "  ${name} differs\n")
    endif()
endforeach()
foreach(name ${compiled})
    if(NOT name IN_LIST listed)
        string(APPEND faults "  ${name} is not listed\n")
    endif()
endforeach()

if(faults)
    message(FATAL_ERROR "check_compiled_digests: \"${TIMELINE}\" compiles to other tracks than "
                        "\"${DIGESTS}\" lists:\n${faults}"
                        "If the show changed on purpose, update the digests (-DUPDATE=ON).")
endif()
list(LENGTH listed count)
message(STATUS "check_compiled_digests: all ${count} compiled tracks as listed")
