# Runs the compound-file fuzzer for a bounded time on a scratch corpus seeded
# with the small corpus workbooks.
file(MAKE_DIRECTORY ${SEED_DIR})
file(GLOB seeds ${CORPUS_DIR}/*.xls)
foreach(seed ${seeds})
  file(SIZE ${seed} size)
  if(size LESS 2000000)
    file(COPY ${seed} DESTINATION ${SEED_DIR})
  endif()
endforeach()
execute_process(COMMAND ${FUZZER} -max_total_time=45 -rss_limit_mb=2048 ${SEED_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz_cfb_reader failed (${result})")
endif()
