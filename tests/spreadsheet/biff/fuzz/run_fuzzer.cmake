# Runs the record-reader fuzzer for a bounded time on a scratch corpus seeded
# with small Workbook streams.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${SCRATCH})
execute_process(COMMAND ${FUZZER} -max_total_time=45 -rss_limit_mb=2048 ${SCRATCH}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz_biff_reader failed (${result})")
endif()
