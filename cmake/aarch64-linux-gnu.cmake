# 64-bit ARM Linux (Debian's arm64) with Debian's cross compiler
# (g++-aarch64-linux-gnu); the programs and tests run under qemu-user.
# A toolchain unpacked elsewhere: -DCMAKE_SYSROOT=DIR (DIR/usr/aarch64-linux-gnu).
set(MORVANE_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MORVANE_QEMU qemu-aarch64)
set(MORVANE_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
