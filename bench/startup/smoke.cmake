# A small run of the start-up benchmark, so that it keeps working:
# cmake -DDATAGEN=... -DBENCH=... -DFOLDER=... -P smoke.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${DATAGEN}" "${FOLDER}/Data" --consumers 30 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-datagen failed: ${rc}")
endif()
execute_process(COMMAND "${BENCH}" "${FOLDER}" --runs 2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-bench-startup failed: ${rc}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
