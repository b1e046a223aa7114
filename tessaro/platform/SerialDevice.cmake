# Serial device and port names (termios, no toolkit).
find_package(Threads REQUIRED)
add_library(tessaro_platform_serial STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SerialDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialDiagnosis.cpp)
target_include_directories(tessaro_platform_serial PUBLIC ${CMAKE_CURRENT_LIST_DIR})
