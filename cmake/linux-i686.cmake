# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu), which
# can be installed beside the ARM ones (g++-multilib cannot). GoogleTest is
# built from its sources by the same compiler; the programs and tests run
# directly, with the i386 C and C++ libraries (libc6:i386, libstdc++6:i386).
# A toolchain unpacked elsewhere: -DCMAKE_SYSROOT=DIR (DIR/usr/i686-linux-gnu).
# On a machine with g++-multilib instead, the native compiler with -m32.
find_program(MORVANE_I686_COMPILER i686-linux-gnu-g++)
if(MORVANE_I686_COMPILER OR CMAKE_SYSROOT)
  set(MORVANE_TARGET_TRIPLE i686-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(MORVANE_DEBIAN_ARCHITECTURE i386)
  include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
else()
  set(CMAKE_C_FLAGS_INIT -m32)
  set(CMAKE_CXX_FLAGS_INIT -m32)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
  set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR i686)
endif()
