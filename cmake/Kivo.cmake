# Helpers for the project's targets. Sources are found by folder, so a new unit needs no edit here.

function(kivo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kivo_add_library(NAME FOLDERS dir... DEPS target... [QT])
# A static library of every .cpp below the given folders. With no sources yet it is an interface
# library, so that targets above it can already depend on it.
function(kivo_add_library name)
  cmake_parse_arguments(ARG "QT" "" "FOLDERS;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kivo_add_library: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kivo_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(kivo::${name} ALIAS ${name})
endfunction()

# kivo_add_test(NAME FOLDER dir DEPS target... [LABELS label...] [SOURCES file...])
# One GoogleTest executable of every .cpp below the folder, run by CTest on the offscreen platform.
# SOURCES adds units compiled straight into the test, so it need not link their whole library.
function(kivo_add_test name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;LABELS;SOURCES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kivo_add_test: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kivo_test_support GTest::gtest GTest::gmock)
  kivo_target_defaults(${name})
  # Every property value must be a single item: discovery at test time flattens list values into
  # the property list, which shifts the pairs and silently drops LABELS and TIMEOUT. The test main
  # selects the offscreen platform itself.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "kivo_add_test: one label per test executable")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KIVO_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output"
               LABELS "${ARG_LABELS}"
               TIMEOUT 300)
endfunction()

# kivo_add_bench(NAME SOURCES file... DEPS target...)
function(kivo_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  kivo_target_defaults(${name})
  set_property(GLOBAL APPEND PROPERTY KIVO_BENCHMARKS ${name})
endfunction()
