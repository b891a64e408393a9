# The Windows adapters: the console's screen and keyboard, the clock, host
# files, the run log and the caller's line (an inherited socket or COM
# handle, a COM port, TCP), built with mingw-w64 (cmake/toolchains/
# x86_64-w64-mingw32.cmake). Included by CMakeLists.txt on Windows.
set(DOORMAN_WIN32_SOURCES
  src/serial/port_device-win32.cpp)
