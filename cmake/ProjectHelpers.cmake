# Small helpers shared by every folder of the tree.

# add_every_subdirectory([REQUIRED name...])
# Adds every sub-folder of the current folder that has a build file of its
# own, in name order (tests/, bench/, tools/), so a new folder takes part
# without an edit here. The folders named after REQUIRED must be there; a
# sub-folder that holds sources but no build file stops the configure step
# too, instead of being left out without a word.
function(add_every_subdirectory)
  cmake_parse_arguments(E "" "" "REQUIRED" ${ARGN})
  foreach(required IN LISTS E_REQUIRED)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${required}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${required}/CMakeLists.txt is missing")
    endif()
  endforeach()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(NOT IS_DIRECTORY ${folder})
      continue()
    endif()
    if(EXISTS ${folder}/CMakeLists.txt)
      add_subdirectory(${child})
    else()
      file(GLOB sources ${folder}/*.cpp ${folder}/*.c ${folder}/*.h)
      if(sources)
        message(FATAL_ERROR "${folder} holds sources but no CMakeLists.txt")
      endif()
    endif()
  endforeach()
endfunction()

# add_project_test(NAME SOURCES a.cpp b.cpp LIBS lib... [LABEL unit|gui|e2e])
# One GoogleTest executable, registered with CTest under its label.
# Tests labelled gui or e2e run on a virtual display of their own
# (cmake/run-with-own-display.sh): CTest runs them in parallel, and the input
# one test synthesises must never reach another test's windows.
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
  if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "e2e")
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-with-own-display.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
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

# add_toolkit_free_check(library...)
# One unit test per library: each of its sources must compile with only the
# include folders and definitions the library itself carries, none of them
# the window toolkit's (cmake/CheckToolkitFree.cmake).
function(add_toolkit_free_check)
  if(FUZZING)
    return()
  endif()
  foreach(library IN ITEMS ${ARGN})
    if(NOT TARGET ${library})
      message(FATAL_ERROR "add_toolkit_free_check: no library ${library}")
    endif()
    set(name toolkit-free-${library})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND}
        -DCOMPILER=${CMAKE_CXX_COMPILER}
        -DSTANDARD=${CMAKE_CXX_STANDARD}
        -DTARGET=${library}
        -DSOURCE_DIR=$<TARGET_PROPERTY:${library},SOURCE_DIR>
        "-DSOURCES=$<JOIN:$<TARGET_PROPERTY:${library},SOURCES>,|>"
        "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,|>"
        "-DDEFINITIONS=$<JOIN:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,|>"
        -P ${CMAKE_SOURCE_DIR}/cmake/CheckToolkitFree.cmake)
    set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
  endforeach()
endfunction()
