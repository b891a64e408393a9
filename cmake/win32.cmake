# The Windows adapters: the console's screen and keyboard, the clock, host
# files, the run log and the caller's line (an inherited socket or COM
# handle, a COM port, TCP), built with mingw-w64 (cmake/toolchains/
# x86_64-w64-mingw32.cmake). Included by CMakeLists.txt on Windows.
set(DOORMAN_WIN32_SOURCES
  src/platform/stop_signal-win32.cpp
  src/serial/port_device-win32.cpp)
add_library(doorplatform STATIC ${DOORMAN_WIN32_SOURCES})
target_link_libraries(doorplatform PUBLIC doorshared doorlogic)
# Windows 7's API and up; no min/max macros from windows.h.
target_compile_definitions(doorplatform PUBLIC
  _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
