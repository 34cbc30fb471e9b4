# Read by cpack (CPACK_PROJECT_CONFIG_FILE) for the Debian package of a Linux
# cross build: its Depends, from dpkg-shlibdeps reading the libraries of the
# cross toolchain (Debian's libc6-arm64-cross and the like). Those packages
# name the libraries' packages in their own way (libgcc-s1-arm64-cross,
# libc6:arm64); the package depends on the target system's packages of the
# same libraries, without the suffix or the architecture.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(scratch ${CPACK_MORVANE_BINARY_DIR}/shlibdeps)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch}/debian)
file(TOUCH ${scratch}/debian/control)
execute_process(COMMAND dpkg-shlibdeps -O -l${CPACK_MORVANE_TARGET_LIBRARIES} ${CPACK_MORVANE_PROGRAMS}
  WORKING_DIRECTORY ${scratch}
  RESULT_VARIABLE status OUTPUT_VARIABLE depends ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed on the cross-built programs: ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
string(STRIP "${depends}" depends)
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
string(REPLACE "-${arch}-cross" "" depends "${depends}")
string(REPLACE ":${arch}" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
