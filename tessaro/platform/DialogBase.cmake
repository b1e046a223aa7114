# Dialog base, data exchange, message box seam and dialog snapshots (wxWidgets on GTK 3).
if(NOT FUZZING)
  add_library(tessaro_platform_dialog_templates STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DialogTemplate.cpp)
  target_include_directories(tessaro_platform_dialog_templates PUBLIC ${CMAKE_CURRENT_LIST_DIR})

  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  include(${wxWidgets_USE_FILE})
  add_library(tessaro_platform_dialog STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DialogBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataExchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp)
  # The toolkit's include folders and definitions travel with the library, so
  # the dialogs and their tests compile against it from any folder.
  target_include_directories(tessaro_platform_dialog
    PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(tessaro_platform_dialog PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(tessaro_platform_dialog PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(tessaro_platform_dialog
    PUBLIC tessaro_platform_dialog_templates ${wxWidgets_LIBRARIES}
    PRIVATE tessaro_platform_ui PkgConfig::GTK3 PkgConfig::CAIRO)
endif()
