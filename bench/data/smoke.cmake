# A small run of the generator and the benchmark, so that both keep working:
# cmake -DDATAGEN=... -DBENCH=... -DFOLDER=... -P smoke.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${DATAGEN}" "${FOLDER}" --consumers 30 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-datagen failed: ${rc}")
endif()
execute_process(COMMAND "${BENCH}" "${FOLDER}" --lookups 50 --receipts 10 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-bench-data failed: ${rc}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
