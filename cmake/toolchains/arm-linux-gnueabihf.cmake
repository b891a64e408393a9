# Cross-builds doorman for Debian's armhf (32-bit Raspberry Pi OS) with
# g++-arm-linux-gnueabihf and the armhf libraries of the archive
# (dpkg --add-architecture armhf). DOORMAN_ARCH=armhf scripts/install-deps
# installs all of it.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DOORMAN_TRIPLET arm-linux-gnueabihf)
set(DOORMAN_QEMU qemu-arm)
set(DOORMAN_TARGET_LOADER /lib/ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
