# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where, and the two Debian packages CPack makes of it
# (`cpack -G DEB` in the build tree, or `make package`): starscroll, the program with everything
# but video, and starscroll-video, the module that records video through FFmpeg's libraries.
include(GNUInstallDirs)

set(STARSCROLL_PACKAGE_MAINTAINER_DEFAULT
    "The ${PROJECT_NAME} developers <${PROJECT_NAME}@packages.invalid>")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  # Whoever builds the packages says who they are as Debian's own tools ask them to.
  set(STARSCROLL_PACKAGE_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(STARSCROLL_PACKAGE_MAINTAINER "${STARSCROLL_PACKAGE_MAINTAINER_DEFAULT}" CACHE STRING
    "The Debian packages' Maintainer: a name and an address")

# The manual page and the bash completion, their options filled in from the program's table
# (option_docs); the compressed manual page and changelog, made with gzip -9n as Debian's tools
# make them (no name or time inside, so the same sources give the same package).
set(package_files ${CMAKE_BINARY_DIR}/package)
set(generated_man_page ${package_files}/${PROJECT_NAME}.6)
set(generated_completion ${package_files}/${PROJECT_NAME}.bash-completion)
add_custom_command(OUTPUT ${generated_man_page}
  COMMAND option_docs man ${PROJECT_SOURCE_DIR}/data/${PROJECT_NAME}.6.in ${generated_man_page}
  DEPENDS option_docs data/${PROJECT_NAME}.6.in VERBATIM)
add_custom_command(OUTPUT ${generated_completion}
  COMMAND option_docs completion ${PROJECT_SOURCE_DIR}/data/${PROJECT_NAME}.bash-completion.in
          ${generated_completion}
  DEPENDS option_docs data/${PROJECT_NAME}.bash-completion.in VERBATIM)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS data/debian/changelog.in)
file(READ data/debian/changelog.in changelog)
string(REGEX REPLACE "^(#[^\n]*\n)+" "" changelog "${changelog}")
file(CONFIGURE OUTPUT ${package_files}/changelog CONTENT "${changelog}" @ONLY)
add_custom_command(OUTPUT ${package_files}/${PROJECT_NAME}.6.gz ${package_files}/changelog.gz
  COMMAND gzip -9nc ${generated_man_page} > ${package_files}/${PROJECT_NAME}.6.gz
  COMMAND gzip -9nc ${package_files}/changelog > ${package_files}/changelog.gz
  DEPENDS ${generated_man_page} ${package_files}/changelog VERBATIM)
# The README without the links into docs/, which is not installed.
add_custom_command(OUTPUT ${package_files}/README.md
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DOUT=${package_files}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  DEPENDS README.md cmake/installed_readme.cmake VERBATIM)
add_custom_target(compressed_docs ALL
  DEPENDS ${package_files}/${PROJECT_NAME}.6.gz ${package_files}/changelog.gz
          ${generated_completion} ${package_files}/README.md)

set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)
install(TARGETS ${PROJECT_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${package_files}/${PROJECT_NAME}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/${PROJECT_NAME}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icons are one drawing of the intro's own pixels, made for each size by scripts/make-icon
# from a recording (`starscroll --record f%04d.png --frames 467`); the window shows the same set.
file(GLOB icons CONFIGURE_DEPENDS data/icons/${PROJECT_NAME}-*.png)
foreach(icon IN LISTS icons)
  string(REGEX MATCH "[0-9]+\\.png$" size "${icon}")
  string(REPLACE ".png" "" size "${size}")
  install(FILES ${icon} RENAME ${PROJECT_NAME}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/icons/${PROJECT_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${generated_completion} RENAME ${PROJECT_NAME}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${package_files}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The screensaver, where Debian 12's xscreensaver looks: its hacks in libexec/xscreensaver (on the
# PATH it gives them), its settings' pages in share/xscreensaver/config, and the screensaver
# entries mate-screensaver lists in share/applications/screensavers. The hack is a link to the
# program, and the entry names the hack by its path, both made when installing
# (cmake/install_screensaver.cmake), so that they follow the prefix given then.
install(FILES data/xscreensaver/${PROJECT_NAME}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(CODE "
  set(screensaver_name ${PROJECT_NAME})
  set(screensaver_dir \"${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  set(screensaver_program_dir \"${CMAKE_INSTALL_BINDIR}\")
  set(screensaver_entries_dir \"${CMAKE_INSTALL_DATADIR}/applications/screensavers\")
  set(screensaver_entry \"${PROJECT_SOURCE_DIR}/data/xscreensaver/${PROJECT_NAME}.desktop.in\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_screensaver.cmake\")")
foreach(component program video)
  if(component STREQUAL "program")
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
  else()
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}-${component})
  endif()
  install(FILES data/debian/copyright ${package_files}/changelog.gz DESTINATION ${doc_dir}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
if(TARGET intro_video)
  list(APPEND CPACK_COMPONENTS_ALL video)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STARSCROLL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
# An amusement that plays by itself, with its manual page in section 6 and its desktop entry
# among the games: section games, so the program goes to /usr/games, as Debian keeps games.
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, as dpkg-shlibdeps finds them from each package's own binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's layout and stripping, applied to what CPack installed before it packs it.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
set(CPACK_STARSCROLL_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "VGA intro: stars, a scrolling message and a fade
A self-running advertisement from a VGA PC of the early nineties, made anew:
250 stars fly out of the depth towards the viewer while a message in a
two-tone red font scrolls through a band across the screen; Esc fades it all
to black and prints the credit.
.
The intro runs on an emulated VGA PC, at the VGA's own 70 pictures a second.
It plays in a window (4:3, fullscreen on demand), in the terminal (kitty or
sixel graphics, or coloured text), or records PNG stills and sequences, GIF
and Y4M. Video (MP4, WebM, Matroska) comes with the ${PROJECT_NAME}-video package.")
# Video is an extra that few runs ask for, and it brings FFmpeg's libraries: suggested, so an
# installation has it only when asked for; the program then names the package to install.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS ${PROJECT_NAME}-video)

set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME ${PROJECT_NAME}-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION video)
set(CPACK_DEBIAN_VIDEO_DESCRIPTION "VGA intro ${PROJECT_NAME}: video recording
The video recorder of ${PROJECT_NAME}, the VGA intro of stars, a scrolling message
and a fade: with it, ${PROJECT_NAME} --record writes MP4 (H.264), WebM (VP9) and
Matroska files through FFmpeg's libraries, at the VGA's exact 70.086 pictures
a second.
.
${PROJECT_NAME} loads this module only when a video is recorded, so no other run
maps FFmpeg's libraries.")
# The module belongs to the program's own build: it refuses any other.
set(CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "${PROJECT_NAME} (= ${PROJECT_VERSION})")
include(CPack)
