# A small run of the generator and the backup benchmark, so that both keep
# working: cmake -DDATAGEN=... -DBENCH=... -DFOLDER=... -P smoke.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${DATAGEN}" "${FOLDER}/Data" --consumers 30 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-datagen failed: ${rc}")
endif()
execute_process(COMMAND "${BENCH}" "${FOLDER}/Data" "${FOLDER}/work" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-bench-backup failed: ${rc}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
