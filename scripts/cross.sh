# Sourced by the scripts: the target that DOORMAN_ARCH names. Unset or
# empty, the build machine itself. Sets arch, and for a cross target its
# GNU triplet and its CMake toolchain file; for a Linux target its qemu-user
# binfmt name (qemu), for Windows (win64) windows=1: its programs run under
# wine (scripts/wine), not through binfmt.
arch=${DOORMAN_ARCH:-}
triplet='' qemu='' toolchain='' windows=''
case "$arch" in
  '') ;;
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  win64) triplet=x86_64-w64-mingw32 windows=1 ;;
  *) echo "DOORMAN_ARCH must be arm64, armhf or win64 (or unset), not '$arch'" >&2
     exit 2 ;;
esac
[ -z "$triplet" ] || toolchain=cmake/toolchains/$triplet.cmake
