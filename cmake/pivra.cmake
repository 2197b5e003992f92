# Conventions shared by every folder: a folder's sources make one static
# library; its *_test.cpp files make one test program; *_bench.cpp files make
# one benchmark program; *_fuzz.cpp files make fuzz targets (clang only).
#
# The default target builds what `make run` and `make install` need: the
# programs, their helpers and the pages. Test programs and the programs only
# tests start are left out of it and built by the target pivra_test_programs,
# which `make test` builds before ctest runs them.

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(pivra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# pivra_library(NAME [DEPS libs...]) : static library of the folder's plain sources.
function(pivra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_(test|bench|fuzz|main)\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(name MATCHES "^pivra_core_")
    set_property(GLOBAL APPEND PROPERTY PIVRA_CORE_LIBS ${name})
  endif()
endfunction()

# pivra_tests(NAME [DEPS libs...]) : one test program from the folder's *_test.cpp.
function(pivra_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  add_dependencies(pivra_test_programs ${name})
  # A folder's test files are compiled four at a time as one unit: GoogleTest,
  # the JSON library and the folder's headers are read once per batch, not
  # once per file. Names at file scope must therefore differ between a
  # folder's test files.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PIVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PIVRA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    PIVRA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PIVRA_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# pivra_bench(NAME [DEPS libs...]) : one benchmark program from *_bench.cpp.
function(pivra_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  if(NOT sources OR NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  add_dependencies(pivra_benchmarks ${name})
endfunction()

# pivra_fuzz(NAME SOURCE file DEPS libs...) : a libFuzzer target, only with PIVRA_FUZZ=ON and clang.
function(pivra_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  if(NOT PIVRA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# pivra_use_test_x_client(TARGET) : lets a test or benchmark program start
# pivra_test_x_client (app/platform), "another program" on a test display.
function(pivra_use_test_x_client target)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE PIVRA_TEST_X_CLIENT="$<TARGET_FILE:pivra_test_x_client>")
    add_dependencies(${target} pivra_test_x_client)
  endif()
endfunction()

# pivra_test_support(TARGETS...) : programs and libraries that only tests use,
# built with the test programs that name them.
function(pivra_test_support)
  set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
endfunction()

add_custom_target(pivra_benchmarks)
add_custom_target(pivra_test_programs)
