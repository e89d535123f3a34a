# Helpers that give every target of ours the same warnings and layout.

# Warnings are errors only where the compiler is known (CI turns KELVARO_WERROR on): a user's
# build with another compiler version must not break on a warning that version adds.
set(KELVARO_WARNINGS -Wall -Wextra)
if(KELVARO_WERROR)
  list(APPEND KELVARO_WARNINGS -Werror)
endif()

# Asserts guard the internal invariants; they stay on in the builds that the tests and the
# sanitizer run use (RelWithDebInfo, whose default flags define NDEBUG); only the shipping
# builds (Release, MinSizeRel) drop them, and say so to the code (KELVARO_RELEASE_BUILD).
# Every target of ours is made in or below this directory.
set(KELVARO_SHIPPING_CONFIG "$<CONFIG:Release,MinSizeRel>")
add_compile_options("$<$<NOT:${KELVARO_SHIPPING_CONFIG}>:-UNDEBUG>")
add_compile_definitions("$<${KELVARO_SHIPPING_CONFIG}:KELVARO_RELEASE_BUILD>")

# Back-ends of one platform (KELVARO_PLATFORM): the browser's are engine/platform/web_*.cpp and
# the fetch-based web requests; the desktop's libcurl requests are left out of the browser build.
if(KELVARO_PLATFORM STREQUAL web)
  set(KELVARO_OTHER_PLATFORM_SOURCES "/engine/net/web_request\\.cpp$")
else()
  set(KELVARO_OTHER_PLATFORM_SOURCES "/engine/platform/web_[^/]*\\.cpp$|/engine/net/web_request_fetch\\.cpp$")
endif()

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
    list(FILTER s EXCLUDE REGEX "${KELVARO_OTHER_PLATFORM_SOURCES}")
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
