# Sourced by the scripts: the target that DOORMAN_ARCH names. Unset or
# empty, the build machine itself. Sets arch, and for a cross target its
# GNU triplet, its qemu-user binfmt name and its CMake toolchain file.
arch=${DOORMAN_ARCH:-}
triplet='' qemu='' toolchain=''
case "$arch" in
  '') ;;
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  *) echo "DOORMAN_ARCH must be arm64 or armhf (or unset), not '$arch'" >&2
     exit 2 ;;
esac
[ -z "$triplet" ] || toolchain=cmake/toolchains/$triplet.cmake
