# What the Linux cross builds share (included by their toolchain files, which
# set MORVANE_TARGET_TRIPLE, CMAKE_SYSTEM_PROCESSOR, the Debian architecture
# MORVANE_DEBIAN_ARCHITECTURE of the package and, when the programs need an
# emulator, MORVANE_QEMU). Debian's cross compilers keep the target's
# libraries in /usr/TRIPLE; nothing is taken from the build machine's own
# libraries, so GoogleTest is built from its sources.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MORVANE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MORVANE_TARGET_TRIPLE}-g++)
set(MORVANE_TARGET_ROOT ${CMAKE_SYSROOT}/usr/${MORVANE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${MORVANE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(MORVANE_QEMU)
  find_program(MORVANE_QEMU_PROGRAM ${MORVANE_QEMU})
  if(MORVANE_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_QEMU_PROGRAM} -L ${MORVANE_TARGET_ROOT})
  endif()
endif()
