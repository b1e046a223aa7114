# The configuration reader (toolkit-free, also built for fuzzing), the engine
# HClean with its operations, and the program clean with its main form.
add_library(clean_ini STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp)
target_include_directories(clean_ini PUBLIC ${CMAKE_CURRENT_LIST_DIR})
