# The configuration reader (toolkit-free, also built for fuzzing), the engine
# HClean with its operations, and the program clean with its main form.
# Only the form and the program use the window toolkit, so only they get its
# include path, definitions and flags.
add_library(clean_ini STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp)
target_include_directories(clean_ini PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(clean_ini PUBLIC clean_text)

if(NOT FUZZING)
  add_library(clean_engine STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Clean.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CleanOperations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Dialogs.cpp)
  target_include_directories(clean_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(clean_engine PUBLIC clean_support clean_platform clean_ini)

  add_library(clean_form STATIC ${CMAKE_CURRENT_LIST_DIR}/MainForm.cpp ${CMAKE_CURRENT_LIST_DIR}/DisplayCheck.cpp)
  target_include_directories(clean_form PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  # Users of the form (its tests, the program) need the toolkit too.
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(clean_form PUBLIC clean_engine project_wx PRIVATE PkgConfig::X11)
  # "clean" is reserved as a target name; the program keeps it as its file.
  add_executable(clean_program ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
  target_link_libraries(clean_program PRIVATE clean_form project_version)
  set_target_properties(clean_program PROPERTIES OUTPUT_NAME clean)
endif()
