# Small helpers shared by every folder of the tree.

# Adds SUBDIR when it has a CMakeLists.txt of its own, so a folder can grow
# its build file together with its first sources.
function(add_subdirectory_if_present subdir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/CMakeLists.txt)
    add_subdirectory(${subdir})
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a build file of its
# own, in name order (tests/, bench/, tools/).
function(add_every_subdirectory)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      add_subdirectory_if_present(${child})
    endif()
  endforeach()
endfunction()

# add_project_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABEL unit|gui|e2e])
# One GoogleTest executable, registered with CTest under its label.
# Tests labelled gui or e2e need a display; scripts/test runs CTest under
# xvfb-run so they get one.
function(add_project_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(FUZZING)
    return()
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    SAMPLES_DIR="${CMAKE_SOURCE_DIR}/tests/data/real"
    SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# add_project_fuzzer(NAME SOURCES a.cpp LIBS lib...)
# A libFuzzer target; only built with FUZZING=ON (see scripts/fuzz).
function(add_project_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FUZZING)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
