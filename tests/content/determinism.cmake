# Generates the whole content again into SCRATCH and compares it byte for
# byte with CONTENT_DIR. Fails naming every file that differs.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}")
    endif()
endfunction()

run(${PYTHON} ${FONT_SCRIPT} ${SCRATCH}/hero_of_fools.ttf)
run(${MAKE_GEOMETRY} ${SCRATCH})
# The font made here, so this run depends on nothing of the build's output.
run(${MAKE_TEXTURES} ${SCRATCH}/hero_of_fools.ttf ${SCRATCH})
run(${MAKE_PAGES} ${SCRATCH}/hero_of_fools.ttf ${SCRATCH})

file(GLOB made RELATIVE ${SCRATCH} ${SCRATCH}/*)
list(LENGTH made count)
if(count LESS 89)
    message(FATAL_ERROR "only ${count} files were generated")
endif()
set(differ "")
foreach(name ${made})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${CONTENT_DIR}/${name}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        list(APPEND differ ${name})
    endif()
endforeach()
if(differ)
    message(FATAL_ERROR "a second run gave different bytes: ${differ}")
endif()
message(STATUS "${count} generated files, the same bytes twice")
file(REMOVE_RECURSE ${SCRATCH})
