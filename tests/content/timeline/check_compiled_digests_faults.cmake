# The digest check must fail where the show's compiled tracks change: a
# copy of the timeline with one glasses value changed (0.3 -> 0.31) must be
# reported as "sync_glasses.qavo differs" and nothing else, and a digest list
# without the line of "z" as "sync_z.qavo is not listed".
#
#   cmake -DTRACKC=… -DTIMELINE=… -DDIGESTS=… -DWORK_DIR=… -P check_compiled_digests_faults.cmake

cmake_minimum_required(VERSION 3.20)

set(check ${CMAKE_CURRENT_LIST_DIR}/check_compiled_digests.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(expect_fault label timeline digests expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -DTRACKC=${TRACKC} -DTIMELINE=${timeline}
                            -DDIGESTS=${digests} -DWORK_DIR=${WORK_DIR}/out -P ${check}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX MATCHALL "  sync_[^\n]+" faults "${err}")
    if(result EQUAL 0 OR NOT faults STREQUAL "  ${expected}")
        message(FATAL_ERROR "${label}: expected only \"${expected}\", got (exit ${result}):\n${err}")
    endif()
    message(STATUS "${label}: reported \"${expected}\"")
endfunction()

file(READ ${TIMELINE} text)
string(REGEX REPLACE "\n(60:1\\+5 +)0\\.3 " "\n\\10.31" changed "${text}")
if(changed STREQUAL text)
    message(FATAL_ERROR "the glasses' bounce key \"60:1+5 0.3\" is not in \"${TIMELINE}\"; choose another key")
endif()
file(WRITE ${WORK_DIR}/changed.tracks "${changed}")
expect_fault("a changed value" ${WORK_DIR}/changed.tracks ${DIGESTS} "sync_glasses.qavo differs")

file(STRINGS ${DIGESTS} lines)
list(FILTER lines EXCLUDE REGEX "  sync_z\\.qavo$")
list(JOIN lines "\n" short_list)
file(WRITE ${WORK_DIR}/short_digests.txt "${short_list}\n")
expect_fault("a file the list lacks" ${TIMELINE} ${WORK_DIR}/short_digests.txt "sync_z.qavo is not listed")
