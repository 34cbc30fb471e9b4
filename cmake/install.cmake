# Installation and packages.
#
# On Linux and other Unix systems the programs go where Debian puts its games
# (games/ under the prefix: /usr/games for the package, /usr/local/games for
# `cmake --install`), or in the usual bin/ with -DMORVANE_INSTALL_GAMES=OFF.
# The manual page goes in section 6, the xboard engine entry in the shared
# plugin directory that xboard reads, the README, the changes, the licence
# and Debian's copyright file in the documentation directory. `cpack -G DEB`
# makes the Debian package from the same rules.
#
# A Windows build installs its one program with a short README for Windows
# users and the licence, flat, as text with CR LF line ends, and
# `cpack -G ZIP` makes morvane.x64.zip or morvane.Win32.zip of it.
include(GNUInstallDirs)

set(MORVANE_VERSION ${PROJECT_VERSION})
set(MORVANE_SUMMARY "chess engine for xboard and UCI GUIs")

set(MORVANE_LICENSE_FILE ${CMAKE_SOURCE_DIR}/LICENSE)

if(WIN32)
  install(TARGETS morvane RUNTIME DESTINATION .)
  get_target_property(MORVANE_PROGRAM_NAME morvane OUTPUT_NAME)
  # Notepad and the like want CR LF line ends (the licence has no @ for
  # configure_file to replace).
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt.in
    ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${MORVANE_LICENSE_FILE} ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${MORVANE_PROGRAM_NAME})
else()
  option(MORVANE_INSTALL_GAMES "Install the programs in games/ under the prefix, as Debian does for games" ON)
  if(MORVANE_INSTALL_GAMES)
    set(MORVANE_INSTALL_PROGRAMDIR games)
  else()
    set(MORVANE_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_BINDIR})
  endif()
  # An installation straight into its prefix (no DESTDIR: neither a package
  # nor a staged one) writes the list of what it put there, the directories
  # it made included, to share/doc/morvane/install_manifest.txt, where no
  # package build reaches it. `xargs -d '\n' rm -df < that list` removes
  # exactly those files and then those directories; an installation over an
  # earlier one keeps the earlier list's entries.
  set(MORVANE_INSTALL_DIRS ${MORVANE_INSTALL_PROGRAMDIR} ${CMAKE_INSTALL_MANDIR}/man6
    ${CMAKE_INSTALL_DATAROOTDIR}/games/plugins/xboard ${CMAKE_INSTALL_DOCDIR})
  install(CODE "set(MORVANE_INSTALL_DIRS \"${MORVANE_INSTALL_DIRS}\")
set(MORVANE_MANIFEST_DIR \"${CMAKE_INSTALL_DOCDIR}\")")
  install(CODE [[
    set(morvane_manifest "")
    if("$ENV{DESTDIR}" STREQUAL "")
      cmake_path(ABSOLUTE_PATH MORVANE_MANIFEST_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
      set(morvane_manifest "${MORVANE_MANIFEST_DIR}/install_manifest.txt")
      set(morvane_made_dirs "")
      set(morvane_earlier_files "")
      if(EXISTS "${morvane_manifest}")
        file(STRINGS "${morvane_manifest}" morvane_earlier)
        foreach(entry IN LISTS morvane_earlier)
          if(entry MATCHES "/$")
            string(REGEX REPLACE "/$" "" entry "${entry}")
            list(APPEND morvane_made_dirs "${entry}")
          else()
            list(APPEND morvane_earlier_files "${entry}")
          endif()
        endforeach()
      endif()
      foreach(dir IN LISTS MORVANE_INSTALL_DIRS)
        cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
        while(NOT EXISTS "${dir}")
          list(APPEND morvane_made_dirs "${dir}")
          cmake_path(GET dir PARENT_PATH dir)
        endwhile()
      endforeach()
    endif()
  ]])
  install(TARGETS morvane RUNTIME DESTINATION ${MORVANE_INSTALL_PROGRAMDIR})
  foreach(tool perft bench)
    if(TARGET morvane-${tool})
      install(TARGETS morvane-${tool} RUNTIME DESTINATION ${MORVANE_INSTALL_PROGRAMDIR})
    endif()
  endforeach()

  # The manual page, with the version and the date of the build filled in
  # (SOURCE_DATE_EPOCH, when set, gives the date), compressed as Debian ships them.
  string(TIMESTAMP MORVANE_MANUAL_DATE "%Y-%m-%d" UTC)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/morvane.6.in ${CMAKE_BINARY_DIR}/morvane.6 @ONLY)
  find_program(MORVANE_GZIP gzip)
  if(MORVANE_GZIP)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/morvane.6.gz
      COMMAND ${MORVANE_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/morvane.6 > ${CMAKE_BINARY_DIR}/morvane.6.gz
      DEPENDS ${CMAKE_BINARY_DIR}/morvane.6
      VERBATIM)
    add_custom_target(morvane_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/morvane.6.gz)
    install(FILES ${CMAKE_BINARY_DIR}/morvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/morvane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endif()

  # xboard offers the engines whose entries it finds here (see its
  # -autoInstall), those newer than the settings a user last saved: so the
  # entry takes the time it is installed, and the package's takes the time
  # the package is installed.
  set(MORVANE_ENGINE_ENTRY ${CMAKE_INSTALL_DATAROOTDIR}/games/plugins/xboard/morvane.eng)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/morvane.eng
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/games/plugins/xboard)
  install(CODE "file(TOUCH \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MORVANE_ENGINE_ENTRY}\")")
  set(MORVANE_PACKAGED_ENGINE_ENTRY /usr/${MORVANE_ENGINE_ENTRY})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${MORVANE_LICENSE_FILE}
    ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The files first, then the directories, each before its parent.
  install(CODE [[
    if(NOT morvane_manifest STREQUAL "")
      set(morvane_files ${morvane_earlier_files} ${CMAKE_INSTALL_MANIFEST_FILES} "${morvane_manifest}")
      list(REMOVE_DUPLICATES morvane_files)
      list(REMOVE_DUPLICATES morvane_made_dirs)
      list(SORT morvane_made_dirs ORDER DESCENDING)
      list(TRANSFORM morvane_made_dirs APPEND "/")
      list(JOIN morvane_files "\n" morvane_text)
      if(morvane_made_dirs)
        list(JOIN morvane_made_dirs "\n" morvane_dir_text)
        string(APPEND morvane_text "\n${morvane_dir_text}")
      endif()
      file(WRITE "${morvane_manifest}" "${morvane_text}\n")
      message(STATUS "Uninstall: xargs -d '\\n' rm -df < ${morvane_manifest}")
    endif()
  ]])

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link, with their versions, from dpkg-shlibdeps.
  if(CMAKE_CROSSCOMPILING AND MORVANE_DEBIAN_ARCHITECTURE)
    # Of the cross toolchain's libraries: cmake/cross_package_depends.cmake.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MORVANE_DEBIAN_ARCHITECTURE})
    set(CPACK_MORVANE_BINARY_DIR ${CMAKE_BINARY_DIR})
    set(CPACK_MORVANE_TARGET_LIBRARIES ${MORVANE_TARGET_ROOT}/lib)
    set(CPACK_MORVANE_PROGRAMS ${CMAKE_BINARY_DIR}/morvane ${CMAKE_BINARY_DIR}/morvane-perft
      ${CMAKE_BINARY_DIR}/morvane-bench)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cross_package_depends.cmake)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # gnuchess-book: the opening book the "Book File" option finds by default.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard, gnuchess-book")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# Packages hold stripped programs, as Debian's do.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${MORVANE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${MORVANE_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION
  "morvane plays chess through the xboard protocol (version 2) and UCI: a GUI\n"
  "such as xboard, or any UCI GUI, starts it and talks to it over standard\n"
  "input and output. It keeps the game, searches, analyses on request and\n"
  "saves the game as PGN.\n"
  "The package also holds morvane-perft, which counts the legal move tree,\n"
  "and morvane-bench, which times a fixed search.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(MORVANE_PACKAGE_CONTACT "morvane developers <morvane@users.noreply.github.com>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${MORVANE_PACKAGE_CONTACT})
set(CPACK_RESOURCE_FILE_LICENSE ${MORVANE_LICENSE_FILE})
include(CPack)
