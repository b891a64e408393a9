# What the two cross toolchain files share: Debian's cross compiler for
# DOORMAN_TRIPLET and the target's libraries of the archive, installed
# beside the build machine's own by multiarch. Programs that the build runs
# come from the build machine; libraries, headers and CMake packages only
# from the target (its multiarch directory, CMAKE_LIBRARY_ARCHITECTURE, in
# place of the build machine's, and the cross compiler's own under
# /usr/<triplet>). The target's programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DOORMAN_TRIPLET})
set(CMAKE_C_COMPILER ${DOORMAN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DOORMAN_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${DOORMAN_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and the test discovery run the target's programs through it; the
# end-to-end tests' own execve reaches it through binfmt.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${DOORMAN_QEMU}-static)
