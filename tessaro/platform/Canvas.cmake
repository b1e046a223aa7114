# The view's drawing and the window toolkit glue:
#   tessaro_platform_canvas: cairo image and drawing context, configuration
#                            paths (no toolkit, usable without a display)
#   tessaro_platform_ui:     the window that shows the image, refresh, input
#                            block, screen size, standard settings, file dialogs,
#                            menu-bar glue
if(NOT FUZZING)
  add_library(tessaro_platform_canvas STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ViewCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawingContext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigPaths.cpp)
  target_include_directories(tessaro_platform_canvas PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(tessaro_platform_canvas PUBLIC PkgConfig::CAIRO)

  add_library(tessaro_platform_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CanvasWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CanvasBitmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UiRefresh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputBlock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScreenInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileOpenDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuBarGlue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowSnapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaitNotice.cpp)
  target_include_directories(tessaro_platform_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  # Its headers name toolkit types, so the toolkit travels with it; GTK only
  # for the native menu-bar details that the toolkit does not offer.
  target_link_libraries(tessaro_platform_ui
    PUBLIC tessaro_platform_canvas project_wx
    PRIVATE PkgConfig::GTK3)
endif()
