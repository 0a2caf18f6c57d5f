# A small run of the generator and the benchmark, so that both keep working:
# cmake -DDATAGEN=... -DBENCH=... -DFOLDER=... -P smoke.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${DATAGEN}" "${FOLDER}" --consumers 100 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-datagen failed: ${rc}")
endif()
execute_process(COMMAND "${BENCH}" "${FOLDER}" --lookups 100 --receipts 20 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-bench-data failed: ${rc}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
