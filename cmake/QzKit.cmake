# Helpers shared by every directory of the kit.

# A kit deliverable built as a shared library: <Name>.so, no "lib" prefix.
function(qz_deliverable_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
endfunction()

# A library that only tests load (a fake server, a fake driver): built like a
# deliverable, but into a directory of its own, so no library or language
# lookup of the kit finds it; tests find it under QZ_FIXTURE_DIR.
set(QZ_FIXTURE_DIR ${CMAKE_BINARY_DIR}/test-fixtures)
function(qz_test_fixture_library name)
  qz_deliverable_library(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QZ_FIXTURE_DIR})
endfunction()

# A GoogleTest executable registered with CTest; ENVIRONMENT sets one
# variable (NAME=value) for each of its tests.
#   qz_add_test(<name> SOURCES a.cpp b.cpp LIBS x y [ENVIRONMENT NAME=value])
function(qz_add_test name)
  cmake_parse_arguments(T "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qz_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QZ_FIXTURE_DIR="${QZ_FIXTURE_DIR}" QZ_BIN_DIR="${QZ_OUTPUT_DIR}"
                                             QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "${T_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
  qz_sanitizer_test_environment()
endfunction()

# Under QZ_SANITIZE ctest runs every test with sanitizer options that make
# any report (leaks included) end the test with a failure. The options are
# put into ctest's environment by a file each test directory includes; they
# come after any ASAN_OPTIONS/UBSAN_OPTIONS already set, so they win.
set(QZ_SANITIZER_ENV_FILE ${CMAKE_BINARY_DIR}/qz_sanitizer_env.cmake)
# Leaks of system libraries that tests may ignore (cmake/lsan.supp).
set(QZ_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
if(QZ_SANITIZE)
  file(WRITE ${QZ_SANITIZER_ENV_FILE}.in [=[
if(NOT DEFINED ENV{QZ_SANITIZER_ENV})
  set(ENV{QZ_SANITIZER_ENV} 1)
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:allocator_may_return_null=0")
  set(ENV{LSAN_OPTIONS} "$ENV{LSAN_OPTIONS}:exitcode=1:suppressions=@QZ_LSAN_SUPPRESSIONS@")
  set(ENV{UBSAN_OPTIONS} "$ENV{UBSAN_OPTIONS}:halt_on_error=1:print_stacktrace=1:exitcode=1")
endif()
]=])
  configure_file(${QZ_SANITIZER_ENV_FILE}.in ${QZ_SANITIZER_ENV_FILE} @ONLY)
endif()
function(qz_sanitizer_test_environment)
  if(NOT QZ_SANITIZE)
    return()
  endif()
  get_property(files DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT QZ_SANITIZER_ENV_FILE IN_LIST files)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${QZ_SANITIZER_ENV_FILE})
  endif()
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
#   qz_add_tests_in_dir(<prefix> LIBS x y [ENVIRONMENT NAME=value])
function(qz_add_tests_in_dir prefix)
  cmake_parse_arguments(T "" "ENVIRONMENT" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    qz_add_test(${prefix}_${stem} SOURCES ${src} LIBS ${T_LIBS} ENVIRONMENT ${T_ENVIRONMENT})
  endforeach()
endfunction()

# Tests of a server library that load copies of it (and of the servers it
# needs beside it): built after those servers.
#   qz_add_server_tests_in_dir(<prefix> LIBS x y SERVERS Name Qzcomsng)
function(qz_add_server_tests_in_dir prefix)
  cmake_parse_arguments(T "" "" "LIBS;SERVERS" ${ARGN})
  qz_add_tests_in_dir(${prefix} LIBS ${T_LIBS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    add_dependencies(${prefix}_${stem} ${T_SERVERS})
  endforeach()
endfunction()

# Tests of Qt windows: linked with the toolkit's test support
# (app_common/ui/qt/testing) and run on the offscreen platform, so they need
# no display. Screenshots they save land in QZ_SCREENSHOT_DIR.
#   qz_add_qt_tests_in_dir(<prefix> LIBS x y)
set(QZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
function(qz_add_qt_tests_in_dir prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  qz_add_tests_in_dir(${prefix} LIBS ${T_LIBS} qz_ui_testing ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# Pictures a program draws at build time with a tool of its own, compiled
# into a library as Qt resources under ":/qz/":
#   qz_add_drawn_pictures(<library> TOOL <tool target> NAME <resource name>
#                         FILES bitmaps/100 icons/x-32 ...)
# The tool is run with the output directory and writes the listed PNG files
# and <resource name>.qrc (see app_common/resources/picture_files.h).
function(qz_add_drawn_pictures library)
  cmake_parse_arguments(P "" "TOOL;NAME" "FILES" ${ARGN})
  set(drawn ${CMAKE_CURRENT_BINARY_DIR}/drawn)
  set(pictures)
  foreach(f ${P_FILES})
    list(APPEND pictures ${drawn}/${f}.png)
  endforeach()
  # Leak reports of the sanitized build are not the drawing's business.
  add_custom_command(
    OUTPUT ${drawn}/${P_NAME}.qrc ${pictures}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:${P_TOOL}> ${drawn}
    DEPENDS ${P_TOOL}
    COMMENT "Drawing the pictures of ${library}")
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_${P_NAME}.cpp
    COMMAND Qt6::rcc --name ${P_NAME} -o ${CMAKE_CURRENT_BINARY_DIR}/qrc_${P_NAME}.cpp ${drawn}/${P_NAME}.qrc
    DEPENDS ${drawn}/${P_NAME}.qrc ${pictures})
  target_sources(${library} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_${P_NAME}.cpp)
endfunction()

# The version a program is built with: compiles
# app_common/version/built_program_version.cpp into the program's core,
# which then defines qzapp::BuiltProgramVersion() with these numbers (marked
# debug in a Debug build). The core links qz_program_version.
#   qz_set_program_version(<target> <major> <minor> <build> <revision>)
function(qz_set_program_version target major minor build revision)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/app_common/version/built_program_version.cpp)
  target_compile_definitions(${target} PRIVATE
    QZ_PROGRAM_VERSION_MAJOR=${major} QZ_PROGRAM_VERSION_MINOR=${minor}
    QZ_PROGRAM_VERSION_BUILD=${build} QZ_PROGRAM_VERSION_REVISION=${revision}
    $<$<CONFIG:Debug>:QZ_PROGRAM_DEBUG_BUILD>)
endfunction()
