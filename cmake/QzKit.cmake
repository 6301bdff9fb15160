# Helpers shared by every directory of the kit.

# A kit deliverable built as a shared library: <Name>.so, no "lib" prefix.
function(qz_deliverable_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
endfunction()

# A GoogleTest executable registered with CTest.
#   qz_add_test(<name> SOURCES a.cpp b.cpp LIBS x y)
function(qz_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qz_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# A Google Benchmark executable: built, never run by CTest.
function(qz_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(benchmark_FOUND)
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} qz_testsupport benchmark::benchmark)
  endif()
endfunction()

# One test executable per tests/*_test.cpp of the calling directory:
#   qz_add_tests_in_dir(<prefix> LIBS x y)
function(qz_add_tests_in_dir prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    qz_add_test(${prefix}_${stem} SOURCES ${src} LIBS ${T_LIBS})
  endforeach()
endfunction()
