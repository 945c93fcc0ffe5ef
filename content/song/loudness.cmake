# Measures the encoded music as a listener's player gets it: integrated
# loudness (EBU R 128) and true peak, by ffmpeg's ebur128 filter. Prints
# both, writes them to OUT, and fails when they are off the target: -14 ± 1
# LUFS, true peak at or below -1.0 dBTP (peaks that near full scale clip in
# some decoders).
#
#   cmake -DFFMPEG=... -DMP3=... -DOUT=... -P loudness.cmake

set(QUIETEST_LUFS -15.0)
set(LOUDEST_LUFS -13.0)
set(MAX_TRUE_PEAK -1.0)

execute_process(COMMAND ${FFMPEG} -hide_banner -nostats -i ${MP3} -af ebur128=peak=true -f null -
                RESULT_VARIABLE result ERROR_VARIABLE log OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "music: ffmpeg could not measure \"${MP3}\"")
endif()
# The figures of the whole file are in the summary at the end.
string(FIND "${log}" "Summary:" at REVERSE)
string(SUBSTRING "${log}" ${at} -1 summary)
if(NOT summary MATCHES "I: +(-?[0-9.]+) LUFS")
    message(FATAL_ERROR "music: no integrated loudness in ffmpeg's summary")
endif()
set(lufs ${CMAKE_MATCH_1})
if(NOT summary MATCHES "Peak: +(-?[0-9.]+|-inf) dBFS")
    message(FATAL_ERROR "music: no true peak in ffmpeg's summary")
endif()
set(peak ${CMAKE_MATCH_1})

get_filename_component(name ${MP3} NAME)
set(figures "${name}: ${lufs} LUFS integrated, true peak ${peak} dBTP")
message(NOTICE "music: ${figures}")

# LESS and GREATER compare decimals as floating-point numbers.
if(lufs LESS ${QUIETEST_LUFS} OR lufs GREATER ${LOUDEST_LUFS})
    message(FATAL_ERROR "music: ${lufs} LUFS is off the target, -14 ± 1 LUFS")
endif()
if(NOT peak STREQUAL "-inf" AND peak GREATER ${MAX_TRUE_PEAK})
    message(FATAL_ERROR "music: a true peak of ${peak} dBTP is above ${MAX_TRUE_PEAK} dBTP")
endif()
file(WRITE ${OUT} "${figures}\n")
