# Helpers that give every target of ours the same warnings and layout.

set(KELVARO_WARNINGS -Wall -Wextra -Werror)

# kelvaro_library(NAME DIR [EXTRA_DIRS ...] [DEPS ...] [PRIVATE_DEPS ...]): a static library of
# every .cpp below DIR (and the extra folders). Headers are included by their path from the
# repository root ("engine/core/scene_object.h").
function(kelvaro_library name dir)
  cmake_parse_arguments(ARG "" "" "EXTRA_DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  set(headers)
  foreach(d ${dir} ${ARG_EXTRA_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${d}/*.cpp")
    file(GLOB_RECURSE h CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${d}/*.h")
    list(APPEND sources ${s})
    list(APPEND headers ${h})
  endforeach()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kelvaro_test(NAME SOURCES... LIBS ...): a GoogleTest executable registered with CTest.
function(kelvaro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return() # a folder whose tests are still to be written
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvaro_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KELVARO_SOURCE_DIR=${PROJECT_SOURCE_DIR};SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# kelvaro_bench(NAME SOURCES... LIBS ...): a Google Benchmark executable.
function(kelvaro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
