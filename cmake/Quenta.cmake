# Shared build settings and helpers for every target of the project.

set(QUENTA_WARNINGS -Wall -Wextra)
if(QUENTA_WERROR)
  list(APPEND QUENTA_WARNINGS -Werror)
endif()

if(QUENTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The files the tests read, written by other tools (tests/corpus/README.md says which and how).
set(QUENTA_CORPUS_DIR "${CMAKE_SOURCE_DIR}/tests/corpus")
# The e-invoice validator and the schema of declaration 394 are the things the tests look for
# outside the repository: the environment's QUENTA_EINVOICE_VALIDATOR and QUENTA_D394_SCHEMA when a
# test runs, otherwise these places beside the checkout.
get_filename_component(QUENTA_EINVOICE_VALIDATOR_DEFAULT
                       "${CMAKE_SOURCE_DIR}/../shared/validators/einvoice/validate" ABSOLUTE)
get_filename_component(QUENTA_D394_SCHEMA_DEFAULT
                       "${CMAKE_SOURCE_DIR}/../shared/validators/d394/d394_20250917.xsd" ABSOLUTE)

function(quenta_warnings target)
  target_compile_options(${target} PRIVATE ${QUENTA_WARNINGS})
endfunction()

# quenta_library(NAME DIR <folder> [DEPS ...]) : a static library from every
# .cpp/.h under <folder> (not recursing into sub-folders that are libraries of their own).
function(quenta_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  quenta_warnings(${name})
endfunction()

# quenta_tests(DIR <folder> LIBS ...) : one GoogleTest executable per *_test.cpp.
function(quenta_tests)
  cmake_parse_arguments(ARG "" "DIR;LABEL" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${ARG_DIR}/*_fixture.cpp ${ARG_DIR}/*_fixture.h)
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    add_executable(${stem} ${test_source} ${helpers})
    target_link_libraries(${stem} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${stem} PRIVATE
      QUENTA_CORPUS_DIR="${QUENTA_CORPUS_DIR}"
      QUENTA_EINVOICE_VALIDATOR_DEFAULT="${QUENTA_EINVOICE_VALIDATOR_DEFAULT}"
      QUENTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      QUENTA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    quenta_warnings(${stem})
    # Tools run by these tests make their workbooks beside themselves, in the one bin folder:
    # two of them at once would take the same name there.
    if(stem IN_LIST QUENTA_TESTS_SHARING_BIN)
      set(lock RESOURCE_LOCK bin-folder)
    else()
      set(lock)
    endif()
    gtest_discover_tests(${stem}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS "${ARG_LABEL}" ${lock})
  endforeach()
endfunction()

# quenta_fuzz_library(<lib>): <lib>_fuzz, the library's own sources built with
# libFuzzer's coverage feedback. A fuzzer linked with the plain library only
# sees the edges of its own file and wanders blind.
function(quenta_fuzz_library lib)
  get_target_property(sources ${lib} SOURCES)
  add_library(${lib}_fuzz STATIC ${sources})
  target_include_directories(${lib}_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
  get_target_property(deps ${lib} LINK_LIBRARIES)
  if(deps)
    target_link_libraries(${lib}_fuzz PUBLIC ${deps})
  endif()
  target_compile_options(${lib}_fuzz PRIVATE -fsanitize=fuzzer-no-link)
  quenta_warnings(${lib}_fuzz)
endfunction()

# quenta_fuzzer(NAME <target> SOURCES ... LIBS ... SEEDS <files> [MAX_LEN n]): a libFuzzer
# program and a CTest test that runs it for a bounded time on a fresh scratch
# corpus seeded with SEEDS. Anything it finds fails the test.
set(QUENTA_FUZZ_SECONDS 45 CACHE STRING "How long each fuzz test runs")
function(quenta_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  quenta_warnings(${ARG_NAME})
  set(options -max_total_time=${QUENTA_FUZZ_SECONDS} -rss_limit_mb=2048)
  if(ARG_MAX_LEN)
    list(APPEND options -max_len=${ARG_MAX_LEN})
  endif()
  # Lists travel to the script with "|" in place of ";", which CMake would split on.
  string(REPLACE ";" "|" options "${options}")
  string(REPLACE ";" "|" seeds "${ARG_SEEDS}")
  add_test(NAME ${ARG_NAME}
           COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${ARG_NAME}> -DOPTIONS=${options}
                   -DSEEDS=${seeds} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_corpus
                   -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
