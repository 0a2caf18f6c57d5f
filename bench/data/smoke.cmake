# A small run of the generator and the benchmark, so that both keep working:
# cmake -DDATAGEN=... -DBENCH=... -DFOLDER=... -P smoke.cmake
file(REMOVE_RECURSE "${FOLDER}")
# An option the tools do not know is refused with the usage line, never taken for a folder.
file(MAKE_DIRECTORY "${FOLDER}-options")
foreach(tool "${DATAGEN}" "${BENCH}")
  execute_process(COMMAND "${tool}" --help WORKING_DIRECTORY "${FOLDER}-options" RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "usage:" OR EXISTS "${FOLDER}-options/--help")
    message(FATAL_ERROR "${tool} --help: status ${rc}, ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${FOLDER}-options")
execute_process(COMMAND "${DATAGEN}" "${FOLDER}" --consumers 30 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-datagen failed: ${rc}")
endif()
execute_process(COMMAND "${BENCH}" "${FOLDER}" --lookups 50 --receipts 10 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quenta-bench-data failed: ${rc}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
