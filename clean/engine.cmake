# The configuration reader (toolkit-free, also built for fuzzing), the engine
# HClean with its operations, and the program clean with its main form.
add_library(clean_ini STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp)
target_include_directories(clean_ini PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(clean_ini PUBLIC clean_text)

if(NOT FUZZING AND TARGET clean_support AND TARGET clean_platform)
  add_library(clean_engine STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Clean.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CleanOperations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dialogs.cpp)
  target_include_directories(clean_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(clean_engine PUBLIC clean_support clean_platform clean_ini)

  if(wxWidgets_FOUND)
    include(${wxWidgets_USE_FILE})
    add_library(clean_form STATIC ${CMAKE_CURRENT_LIST_DIR}/MainForm.cpp)
    target_include_directories(clean_form PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(clean_form PUBLIC clean_engine ${wxWidgets_LIBRARIES})
    # Users of the form (its tests) need the toolkit's headers and settings too.
    target_include_directories(clean_form SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(clean_form PUBLIC ${wxWidgets_DEFINITIONS})
    target_compile_options(clean_form PUBLIC ${wxWidgets_CXX_FLAGS})
    # "clean" is reserved as a target name; the program keeps it as its file.
    add_executable(clean_program ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
    target_link_libraries(clean_program PRIVATE clean_form)
    set_target_properties(clean_program PROPERTIES OUTPUT_NAME clean)
  endif()
endif()
