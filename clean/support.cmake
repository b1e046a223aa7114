# The support modules of clean, its log file and its macro table
# (toolkit-free, also built for fuzzing).
find_package(ZLIB QUIET)
add_library(clean_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CleanMacros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CorvaneUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StrParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zip.cpp)
target_include_directories(clean_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(TARGET ZLIB::ZLIB)
  target_link_libraries(clean_support PUBLIC clean_platform clean_ini ZLIB::ZLIB)
else()
  target_link_libraries(clean_support PUBLIC clean_platform clean_ini z)
endif()
