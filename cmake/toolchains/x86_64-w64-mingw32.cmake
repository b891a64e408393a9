# Cross-builds doorman for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix: the posix-thread compiler, which has
# std::thread). Programs are linked statically, so that an exe needs no DLL
# beside it; the target's programs run under wine (scripts/wine).
# DOORMAN_ARCH=win64 scripts/install-deps installs all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DOORMAN_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOORMAN_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOORMAN_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DOORMAN_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DOORMAN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and the test discovery run the target's programs through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine)
