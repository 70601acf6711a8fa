# The Debian package (cpack -G DEB): the install rules of packaging/CMakeLists.txt under
# /usr, dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zi-virizadered)
# The version from git (packaging/Version.cmake).
set(CPACK_PACKAGE_VERSION ${ZV_VERSION})
# cpack reads this file when it runs: every time in the package is the sources' time.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackTimes.cmake.in ${CMAKE_BINARY_DIR}/CPackTimes.cmake
  @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackTimes.cmake)
set(CPACK_PACKAGE_CONTACT ${ZV_MAINTAINER})
# The configured prefix (scripts/package gives /usr), so the man page names the real paths.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program a telephone system (PBX) through a modem")
set(CPACK_PACKAGE_DESCRIPTION
  "ZI-Virizadered sets up a telephone system (PBX, German TK-Anlage) by dialling
its programming codes through a Hayes modem on a serial port. A profile file
per PBX type holds the modem settings, variables and a catalogue of named
functions; running one asks for what it needs, dials the code and shows the
modem's answers. The user interface is German.
.
The command zi-virizadered keeps one installation folder per PBX for each user
under ~/.local/share/zi-virizadered. The package also holds modemsim, a Hayes
modem on a pseudo-terminal for trying the program without a modem.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The designed fonts' metric twins (Liberation Sans, Liberation Mono), without which the
# windows' captions would be cut; udev's and libacl's libraries, which the program and the
# launcher open when first needed (src/devices/SharedLibrary.h), so that dpkg-shlibdeps
# does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libudev1, libacl1")
# The German texts of Qt's own dialogs; Qt's Wayland platform, for sessions without X11.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
