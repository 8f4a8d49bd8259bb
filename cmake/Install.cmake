# SPDX-License-Identifier: GPL-3.0-or-later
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
# The shipped gas library, beside which a user's own goes into $XDG_DATA_HOME/ostrimo.
install(FILES resources/analysis/gases.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/ostrimo)
set(OSTRIMO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ostrimo)
install(DIRECTORY examples/ DESTINATION ${OSTRIMO_DOC_DIR}/examples)
install(FILES README.md docs/user-guide.md docs/gas-library.md resources/debian/copyright
        DESTINATION ${OSTRIMO_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${OSTRIMO_DOC_DIR} FILES_MATCHING PATTERN "*.png")
# The example service unit for headless instances is documentation: the administrator copies it.
install(FILES packaging/systemd/ostrimo@.service DESTINATION ${OSTRIMO_DOC_DIR}/examples/systemd)
install(FILES resources/desktop/com.morvik.ostrimo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ostrimo)

# Debian keeps manual pages and changelogs compressed with gzip -9n: the best compression and no
# file name or time in the header, so the same text always gives the same bytes. The file is made
# at install time: a manual page needs the installed program.
set(OSTRIMO_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
function(ostrimo_install_gzipped source destination name)
  install(CODE "
    file(MAKE_DIRECTORY \"${OSTRIMO_PACKAGING_DIR}\")
    execute_process(COMMAND gzip -9nc \"${source}\" OUTPUT_FILE \"${OSTRIMO_PACKAGING_DIR}/${name}\"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"${OSTRIMO_PACKAGING_DIR}/${name}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")")
endfunction()
ostrimo_install_gzipped(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${OSTRIMO_DOC_DIR}
                        changelog.Debian.gz)

# Each manual page is the program's own --help, so it always tells what the installed program
# accepts, with the text of resources/debian/PROGRAM.h2m. The window system is not needed.
function(ostrimo_install_manual program summary)
  set(page ${OSTRIMO_PACKAGING_DIR}/${program}.1)
  install(CODE "
    file(MAKE_DIRECTORY \"${OSTRIMO_PACKAGING_DIR}\")
    execute_process(COMMAND \${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                            help2man --no-info --version-string=${PROJECT_VERSION} \"--name=${summary}\"
                            \"--include=${PROJECT_SOURCE_DIR}/resources/debian/${program}.h2m\"
                            \"--output=${page}\" \"$<TARGET_FILE:${program}>\"
                    COMMAND_ERROR_IS_FATAL ANY)")
  ostrimo_install_gzipped(${page} ${CMAKE_INSTALL_MANDIR}/man1 ${program}.1.gz)
endfunction()
ostrimo_install_manual(ostrimo "operate a residual gas analyser on a serial line")
ostrimo_install_manual(ostrimo-sim "simulated residual gas analyser controller on a pseudo-terminal")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrimo)
set(CPACK_PACKAGE_VENDOR Morvik)
# The maintainer is a role address; a package built elsewhere names its own with
# OSTRIMO_MAINTAINER="Name <address>" in the environment of cpack (cmake/CPackOptions.cmake).
set(CPACK_PACKAGE_CONTACT "Ostrimo developers <ostrimo@morvik.com>")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
# The first line is the summary; the others, at most 80 columns, the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Operates residual gas analysers on a serial line
Ostrimo drives the controller of a quadrupole residual gas analyser: it checks
and downloads the controller's firmware, runs mass sweeps, trends and
calibrations, shows spectra and pressures, records CSV data files and serves
every sweep as an XML stream. It runs with windows or headless.
ostrimo-sim is a simulated controller on a pseudo-terminal.")
# Debian revision 1 of the version above, as in resources/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the programs link (Qt, QCustomPlot, expat, the C++ runtime) are found by
# dpkg-shlibdeps; the plugins Qt loads at run time are not linked, so they are named here: the
# window system plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Without the Wayland plugin Qt falls back to XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
