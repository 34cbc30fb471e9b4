# 32-bit ARM Linux with hardware floating point (Debian's armhf, the
# Raspberry Pi OS's 32-bit system) with Debian's cross compiler
# (g++-arm-linux-gnueabihf); the programs and tests run under qemu-user.
# A toolchain unpacked elsewhere: -DCMAKE_SYSROOT=DIR (DIR/usr/arm-linux-gnueabihf).
set(MORVANE_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MORVANE_QEMU qemu-arm)
set(MORVANE_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
