# Dialog templates (no toolkit), and the dialog base, data exchange, message
# box seam and dialog snapshots (wxWidgets on GTK 3).
if(NOT FUZZING)
  add_library(tessaro_platform_dialog_templates STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DialogTemplate.cpp)
  target_include_directories(tessaro_platform_dialog_templates PUBLIC ${CMAKE_CURRENT_LIST_DIR})

  add_library(tessaro_platform_dialog STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DialogBase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataExchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp)
  # The dialogs and their tests see toolkit types through this library's
  # headers, so the toolkit is part of its interface.
  target_include_directories(tessaro_platform_dialog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tessaro_platform_dialog
    PUBLIC tessaro_platform_dialog_templates project_wx
    PRIVATE tessaro_platform_ui PkgConfig::GTK3 PkgConfig::CAIRO)
endif()
