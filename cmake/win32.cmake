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
