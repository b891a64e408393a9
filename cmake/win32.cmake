# The Windows adapters: the console's screen and keyboard, the clock, host
# files, the run log and the caller's line (an inherited socket or COM
# handle, a COM port, TCP), built with mingw-w64 (cmake/toolchains/
# x86_64-w64-mingw32.cmake). Included by CMakeLists.txt on Windows.
set(DOORMAN_WIN32_SOURCES
  src/platform/console_claim-win32.cpp
  src/platform/environment-win32.cpp
  src/platform/host_files-win32.cpp
  src/platform/local_keyboard-win32.cpp
  src/platform/local_screen-win32.cpp
  src/platform/pc_arguments-win32.cpp
  src/platform/pc_clock-win32.cpp
  src/platform/run_log-win32.cpp
  src/platform/sandbox-win32.cpp
  src/platform/stop_signal-win32.cpp
  src/platform/wide_text-win32.cpp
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

# The program wires the adapters to the logic. Static (the toolchain's
# flags): doorman.exe imports only the system's DLLs. wmain takes the
# command line as the system holds it (UTF-16).
add_executable(doorman src/main-win32.cpp)
target_link_libraries(doorman PRIVATE doorplatform doorlogic)
target_compile_definitions(doorman PRIVATE DOORMAN_VERSION="${PROJECT_VERSION}")
target_link_options(doorman PRIVATE -municode)
install(TARGETS doorman RUNTIME DESTINATION . COMPONENT doorman)

# nlohmann-json for doorman-check: Debian's nlohmann-json3-dev is headers
# only, but its CMake package names /usr/include, which must not come
# before mingw-w64's own C headers. The build tree gets a directory that
# holds only a link to its nlohmann/ directory.
find_path(DOORMAN_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DOORMAN_JSON_INCLUDE ${CMAKE_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${DOORMAN_JSON_INCLUDE})
file(CREATE_LINK ${DOORMAN_NLOHMANN_DIR}/nlohmann
  ${DOORMAN_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${DOORMAN_JSON_INCLUDE}
  INTERFACE_INCLUDE_DIRECTORIES ${DOORMAN_JSON_INCLUDE})
