# add_unit_test(NAME source... [LIBS lib...]): one GoogleTest program, run by ctest.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# add_unit_tests_in(DIR LIBS lib...): every *_test.cc in DIR becomes its own
# test program, named after the folder and the file.
function(add_unit_tests_in dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cc")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(test ${tests})
    get_filename_component(stem "${test}" NAME_WE)
    add_unit_test(${prefix}_${stem} ${test} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# add_benchmark(NAME source... [LIBS lib...]): a Google Benchmark program.
function(add_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# arbora_set_version(TARGET): the program prints ARBORA_VERSION, the project
# version, so that the version is written in one place (project()).
function(arbora_set_version target)
  target_compile_definitions(${target} PRIVATE ARBORA_VERSION="${PROJECT_VERSION}")
endfunction()
