# The Linux adapters: console, keyboard, clock, stop signal, host files and
# the caller's line (termios devices, standard input and output, sockets,
# telnet). Included by CMakeLists.txt on every system but Windows.
set(DOORMAN_POSIX_SOURCES
  src/platform/console_claim.cpp
  src/platform/host_files-posix.cpp
  src/platform/local_keyboard.cpp
  src/platform/local_screen.cpp
  src/platform/pc_clock.cpp
  src/platform/run_log.cpp
  src/platform/sandbox.cpp
  src/platform/stop_signal.cpp
  src/platform/syslog_socket.cpp
  src/serial/address_lookup.cpp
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
# The sandbox's filter is made by libseccomp (Debian's libseccomp-dev).
find_path(SECCOMP_INCLUDE_DIR seccomp.h REQUIRED)
find_library(SECCOMP_LIBRARY seccomp REQUIRED)
target_include_directories(doorplatform PRIVATE ${SECCOMP_INCLUDE_DIR})
target_link_libraries(doorplatform PUBLIC ${SECCOMP_LIBRARY})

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
