# Helpers shared by every module: one library per module folder, tests, benchmarks, fuzz targets.

set(LUMIREAD_WARNINGS -Wall -Wextra -Werror)

# Test programs' own sources are compiled with -Og and line tables only (enough for a failing
# test's backtrace): at -O2 -g they were half of the build's compile time, at -Og -g1 they take
# half as long and the tests run as fast. The libraries under test keep the build's flags;
# benchmarks keep them throughout, so that nothing they time is built with less.
set(LUMIREAD_TEST_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
set(LUMIREAD_TEST_DEFINITIONS
  LUMIREAD_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
  LUMIREAD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

include(LumireadPch)

# Each target's sources are compiled a few at a time as one unit: the build spends most of its
# time parsing the same Qt and GoogleTest headers again for every source, and a fresh build (as
# CI makes) takes a third less this way. Eight at a time keeps an edit's rebuild short. Sources
# therefore keep their file-local names apart (a helper two files of one target both need
# belongs in a shared header). scripts/lint still checks each source on its own.
option(LUMIREAD_UNITY_BUILD "Compile each target's sources in batches" ON)
function(lumiread_batch target)
  if(LUMIREAD_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# LLVM's linker where the machine has it: it links a window test program in a tenth of the
# time GNU ld takes (0.4 against 2.9 s), and the dev build links some sixty programs.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LUMIREAD_HAVE_LLD)
if(LUMIREAD_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# lumiread_add_subdirectories(a b c): add each listed folder. A listed folder without a
# CMakeLists.txt is an error, so that the lists name only folders that exist.
function(lumiread_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "lumiread_add_subdirectories: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# lumiread_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Creates the static library lumiread_NAME with src/ as its include root, so that
# code includes "module/header.h".
function(lumiread_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(lumiread_${name} STATIC ${ARG_SOURCES})
  lumiread_batch(lumiread_${name})
  target_include_directories(lumiread_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(lumiread_${name} PRIVATE ${LUMIREAD_WARNINGS})
  target_link_libraries(lumiread_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(LUMIREAD_FUZZ)
    target_compile_options(lumiread_${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  lumiread_uses_web_engine(web_engine ${ARG_DEPS})
  if(web_engine)
    lumiread_use_pch(lumiread_${name} library_qt)
  endif()
endfunction()

# lumiread_executable(NAME SOURCES ... [DEPS ...])
function(lumiread_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  lumiread_batch(${name})
  target_compile_options(${name} PRIVATE ${LUMIREAD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# lumiread_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest program registered test by test with ctest. A window test lists
# tests/support/qt_test_main.cpp among its sources; that main is compiled once for all of them.
function(lumiread_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  set(qt_main ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
  set(uses_qt_main FALSE)
  if(qt_main IN_LIST ARG_SOURCES)
    set(uses_qt_main TRUE)
    list(REMOVE_ITEM ARG_SOURCES ${qt_main})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lumiread_batch(${name})
  target_compile_options(${name} PRIVATE ${LUMIREAD_WARNINGS} ${LUMIREAD_TEST_OPTIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${LUMIREAD_TEST_DEFINITIONS})
  # The window tests' main starts the web engine's application, so they take its header too.
  lumiread_uses_web_engine(web_engine ${ARG_DEPS})
  if(web_engine OR uses_qt_main)
    lumiread_use_pch(${name} test_qt)
  else()
    lumiread_use_pch(${name} test)
  endif()
  if(uses_qt_main)
    if(NOT TARGET lumiread_qt_test_main)
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      add_library(lumiread_qt_test_main OBJECT ${qt_main})
      target_compile_options(lumiread_qt_test_main PRIVATE ${LUMIREAD_WARNINGS} ${LUMIREAD_TEST_OPTIONS})
      target_link_libraries(lumiread_qt_test_main PUBLIC lumiread_ui_web Qt6::Widgets GTest::gtest)
    endif()
    target_link_libraries(${name} PRIVATE lumiread_qt_test_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# lumiread_bench(NAME SOURCES ... [DEPS ...])
function(lumiread_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  lumiread_batch(${name})
  target_compile_options(${name} PRIVATE ${LUMIREAD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# lumiread_fuzz(NAME SOURCES ... [DEPS ...])
# A libFuzzer target (built only with LUMIREAD_FUZZ, by clang). scripts/test runs each
# one briefly on the seed corpus fuzz/corpus/NAME (made by the target's seed script or
# committed as readable files).
function(lumiread_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMIREAD_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
