# The Linux adapters: console, keyboard, clock, stop signal, host files and
# the caller's line (termios devices, standard input and output, sockets,
# telnet). Included by CMakeLists.txt on every system but Windows.
set(DOORMAN_POSIX_SOURCES
  src/platform/console_claim-posix.cpp
  src/platform/environment-posix.cpp
  src/platform/host_files-posix.cpp
  src/platform/local_keyboard.cpp
  src/platform/local_screen.cpp
  src/platform/pc_clock-posix.cpp
  src/platform/run_log.cpp
  src/platform/sandbox.cpp
  src/platform/stop_signal.cpp
  src/platform/syslog_socket.cpp
  src/serial/address_lookup-posix.cpp
  src/serial/caller_link.cpp
  src/serial/line_channel.cpp
  src/serial/line_wait.cpp
  src/serial/port_device-posix.cpp
  src/serial/tcp_line-posix.cpp
  src/serial/terminal.cpp
  src/serial/unix_line-posix.cpp)
add_library(doorplatform STATIC ${DOORMAN_POSIX_SOURCES})
# A TCP host's name is looked up on a thread of its own.
find_package(Threads REQUIRED)
target_link_libraries(doorplatform PUBLIC doorshared doorlogic Threads::Threads)
# The sandbox's filter is made as the door is built, by libseccomp on the
# build machine (its libseccomp-dev) for the door's architecture, and
# loaded as it is: the door links no libseccomp. The maker is a program of
# the build machine, compiled with its own compiler even in a cross-build.
if(CMAKE_CROSSCOMPILING)
  find_program(DOORMAN_BUILD_CXX NAMES c++ g++ REQUIRED)
else()
  set(DOORMAN_BUILD_CXX ${CMAKE_CXX_COMPILER})
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|aarch64)$")
  set(DOORMAN_FILTER_ARCH ${CMAKE_SYSTEM_PROCESSOR})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(DOORMAN_FILTER_ARCH arm)
else()
  message(FATAL_ERROR "no sandbox filter for ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(DOORMAN_FILTER_OPTIONS)
if(DOORMAN_SANITIZE)
  set(DOORMAN_FILTER_OPTIONS --sanitizer)
endif()
set(DOORMAN_FILTER_MAKER ${CMAKE_BINARY_DIR}/sandbox_filter_maker)
set(DOORMAN_FILTER ${CMAKE_BINARY_DIR}/generated/platform/sandbox_filter.h)
add_custom_command(OUTPUT ${DOORMAN_FILTER}
  COMMAND ${DOORMAN_BUILD_CXX} -std=c++20 -O1 -Wall -Wextra -Werror
    -I${PROJECT_SOURCE_DIR}/src
    ${PROJECT_SOURCE_DIR}/src/platform/sandbox_filter_maker.cpp
    -o ${DOORMAN_FILTER_MAKER} -lseccomp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/platform
  COMMAND ${DOORMAN_FILTER_MAKER} ${DOORMAN_FILTER_ARCH} ${DOORMAN_FILTER}
    ${DOORMAN_FILTER_OPTIONS}
  DEPENDS src/platform/sandbox_filter_maker.cpp src/platform/sandbox_rules.h
  COMMENT "Making the sandbox's filter for ${DOORMAN_FILTER_ARCH}"
  VERBATIM)
target_sources(doorplatform PRIVATE ${DOORMAN_FILTER})
target_include_directories(doorplatform PRIVATE ${CMAKE_BINARY_DIR}/generated)

# The program wires the adapters to the logic.
add_executable(doorman src/main-posix.cpp)
target_link_libraries(doorman PRIVATE doorplatform doorlogic)
target_compile_definitions(doorman PRIVATE DOORMAN_VERSION="${PROJECT_VERSION}")
if(NOT DOORMAN_SANITIZE)
  # The door runs once per caller and lives for a moment: loading the C++
  # runtime as a shared library would cost more than the whole local run.
  target_link_options(doorman PRIVATE -static-libstdc++ -static-libgcc)
endif()
install(TARGETS doorman RUNTIME DESTINATION bin COMPONENT doorman)
