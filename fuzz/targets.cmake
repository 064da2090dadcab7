# The fuzz targets and what each is built from. Included by fuzz/ for the
# libFuzzer build (FUZZ=ON) and by tests/sturdiness/ for the plain replay
# programs of the normal build.
set(FUZZ_TARGETS calendar config conversion date_time extended fixed_decimal number_scan parse)
set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# add_fuzz_executable(<exe> <target> <main>): <main> is "libfuzzer" or the
# replay program's source.
function(add_fuzz_executable exe target main)
  add_executable(${exe} ${FUZZ_DIR}/${target}_fuzz.cpp)
  if(main STREQUAL "libfuzzer")
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${exe} PRIVATE ${main})
  endif()
  target_include_directories(${exe} PRIVATE ${FUZZ_DIR})
  if(target STREQUAL "parse")
    # The evaluator with the stop hook, which the normal formula_core lacks.
    set(f ${PROJECT_SOURCE_DIR}/formula)
    target_sources(${exe} PRIVATE ${f}/stack.cpp ${f}/parse.cpp ${f}/stop.cpp)
    if(WIN32)
      target_sources(${exe} PRIVATE ${f}/terminal_windows.cpp)
    else()
      target_sources(${exe} PRIVATE ${f}/terminal_posix.cpp)
    endif()
    target_link_libraries(${exe} PRIVATE extended crmath)
    target_include_directories(${exe} PRIVATE ${f})
    target_compile_definitions(${exe} PRIVATE FORMULA_STOP_HOOK)
  elseif(target STREQUAL "extended")
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${exe} PRIVATE extended)
  elseif(target STREQUAL "fixed_decimal")
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_link_libraries(${exe} PRIVATE fixdec)
  else()
    target_link_libraries(${exe} PRIVATE tabwerk_core)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tabletool)
  endif()
  if(target STREQUAL "conversion")
    # The plain reference conversion the real one is compared with.
    target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/reference/plain_conversion.cpp)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/reference)
  endif()
endfunction()
