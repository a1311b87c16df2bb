# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build tree, or `make package`).
include(GNUInstallDirs)

install(TARGETS starscroll RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/starscroll.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/starscroll.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# data/starscroll.png is the intro's own picture: `starscroll --record still.png --frames 400`, then
# `scripts/make-icon still.png 17 72 data/starscroll.png`. The window shows the same file.
install(FILES data/starscroll.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES data/starscroll.bash-completion RENAME starscroll
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME starscroll)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "VGA intro: stars, a scrolling message and a fade, on an emulated PC")
set(CPACK_PACKAGE_DESCRIPTION
    "A self-running advertisement from a VGA PC of the early nineties, made anew: 250 stars fly \
out of the depth while a two-tone red message scrolls through a band; Esc fades it out. It plays \
in a window, in the terminal, or records PNG, GIF and video.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The starscroll developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries' packages, as dpkg-shlibdeps finds them from the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
