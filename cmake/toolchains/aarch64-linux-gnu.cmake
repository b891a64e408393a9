# Cross-builds doorman for Debian's arm64 (64-bit Raspberry Pi OS) with
# g++-aarch64-linux-gnu and the arm64 libraries of the archive
# (dpkg --add-architecture arm64). DOORMAN_ARCH=arm64 scripts/install-deps
# installs all of it.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DOORMAN_TRIPLET aarch64-linux-gnu)
set(DOORMAN_QEMU qemu-aarch64)
set(DOORMAN_TARGET_LOADER /lib/ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
