# Runs one script twice, each time as a fresh process on a fresh player data folder, and fails
# unless both runs print the same bytes: nothing outside the session clock may decide an outcome.
# cmake -DGAME=... -DSCRIPT=... -DDATA_DIR=... -P same_output.cmake
# What the runs leave in the player's data folder must be the same too.
set(records prefs.json analytics.jsonl ads_consent.json)
foreach(run 1 2)
    file(REMOVE_RECURSE ${DATA_DIR})
    execute_process(COMMAND ${GAME} script ${SCRIPT} --data-dir ${DATA_DIR}
                    OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err_${run} RESULT_VARIABLE status_${run})
    foreach(record ${records})
        set(${record}_${run} "(none)")
        if(EXISTS ${DATA_DIR}/${record})
            file(READ ${DATA_DIR}/${record} ${record}_${run})
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE ${DATA_DIR})
if(NOT status_1 EQUAL 0)
    message(FATAL_ERROR "the first run failed (${status_1}):\n${err_1}")
endif()
if(NOT status_1 STREQUAL status_2 OR NOT out_1 STREQUAL out_2 OR NOT err_1 STREQUAL err_2)
    file(WRITE ${DATA_DIR}.run1.txt "${out_1}${err_1}")
    file(WRITE ${DATA_DIR}.run2.txt "${out_2}${err_2}")
    message(FATAL_ERROR "two runs of ${SCRIPT} printed different output (status ${status_1} and ${status_2}); "
                        "compare ${DATA_DIR}.run1.txt and ${DATA_DIR}.run2.txt")
endif()
foreach(record ${records})
    if(NOT "${${record}_1}" STREQUAL "${${record}_2}")
        message(FATAL_ERROR "two runs of ${SCRIPT} left different ${record}:\n${${record}_1}\n---\n${${record}_2}")
    endif()
endforeach()
string(LENGTH "${out_1}" bytes)
message(STATUS "both runs printed the same ${bytes} bytes")
