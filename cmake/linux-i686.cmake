# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu), which
# can be installed beside the ARM ones (g++-multilib cannot). GoogleTest is
# built from its sources by the same compiler; the programs and tests run
# directly, with the i386 C and C++ libraries (libc6:i386, libstdc++6:i386).
# A toolchain unpacked elsewhere: -DCMAKE_SYSROOT=DIR (DIR/usr/i686-linux-gnu).
set(MORVANE_TARGET_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
