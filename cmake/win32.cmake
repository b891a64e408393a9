# The Windows adapters: the console's screen and keyboard, the clock, host
# files, the run log and the caller's line (an inherited socket or COM
# handle, a COM port, TCP), built with mingw-w64 (cmake/toolchains/
# x86_64-w64-mingw32.cmake). Included by CMakeLists.txt on Windows.
set(DOORMAN_WIN32_SOURCES
  src/platform/stop_signal-win32.cpp
  src/serial/address_lookup-win32.cpp
  src/serial/caller_link-win32.cpp
  src/serial/comm_port-win32.cpp
  src/serial/line_channel-win32.cpp
  src/serial/line_wait-win32.cpp
  src/serial/pipe_line-win32.cpp
  src/serial/port_device-win32.cpp
  src/serial/socket_line-win32.cpp
  src/serial/socket_takeover-win32.cpp
  src/serial/tcp_line-win32.cpp
  src/serial/unix_line-win32.cpp)
add_library(doorplatform STATIC ${DOORMAN_WIN32_SOURCES})
# The caller's line: Winsock (sockets, and the connections the door opens).
target_link_libraries(doorplatform PUBLIC doorshared doorlogic ws2_32)
# Windows 7's API and up; no min/max macros from windows.h.
target_compile_definitions(doorplatform PUBLIC
  _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
