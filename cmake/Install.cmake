# What `cmake --install` puts into the prefix, and the Debian package CPack makes of it
# (scripts/package.sh). The layout is the usual one of a Linux desktop program: the programs in
# bin, the desktop entry, the file type of configuration files and the icons where desktops look
# for them, the examples with the documentation.
include(GNUInstallDirs)
# Installing and packaging take the programs as they are built; scripts/package.sh builds first.
# (The package check among the tests must not start a build of its own.)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS ostrimo ostrimo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/desktop/ostrimo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/ostrimo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ostrimo.xml)
install(FILES resources/desktop/ostrimo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES resources/desktop/ostrimo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ostrimo.png)
endforeach()
set(OSTRIMO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ostrimo)
install(DIRECTORY examples/ DESTINATION ${OSTRIMO_DOC_DIR}/examples)
install(FILES README.md docs/user-guide.md DESTINATION ${OSTRIMO_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${OSTRIMO_DOC_DIR} FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrimo)
set(CPACK_PACKAGE_VENDOR Morvik)
set(CPACK_PACKAGE_CONTACT "Ostrimo maintainers <ostrimo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operates residual gas analysers on a serial line")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrimo drives the controller of a quadrupole residual gas analyser: it checks and downloads \
the controller's firmware, runs mass sweeps, trends and calibrations, shows spectra and \
pressures, records CSV data files and serves every sweep as an XML stream. ostrimo-sim is a \
simulated controller on a pseudo-terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the programs link (Qt, QCustomPlot, expat, the C++ runtime) are found by
# dpkg-shlibdeps; the plugins Qt loads at run time are not linked, so they are named here: the
# window system plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
