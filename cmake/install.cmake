# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where. The Debian packages (debian/, `make package`) split it in
# two: starscroll, the program with everything but video, and starscroll-video, the module that
# records video through FFmpeg's libraries (the `video` component).
include(GNUInstallDirs)

# The manual page and the bash completion, their options filled in from the program's table
# (option_docs); the compressed manual page, made with gzip -9n as Debian's tools make it (no
# name or time inside, so the same sources give the same package).
set(package_files ${CMAKE_BINARY_DIR}/package)
# Ninja makes the folder of a command's output; Make does not.
file(MAKE_DIRECTORY ${package_files})
set(generated_man_page ${package_files}/${PROJECT_NAME}.6)
set(generated_completion ${package_files}/${PROJECT_NAME}.bash-completion)
add_custom_command(OUTPUT ${generated_man_page}
  COMMAND option_docs man ${PROJECT_SOURCE_DIR}/data/${PROJECT_NAME}.6.in ${generated_man_page}
  DEPENDS option_docs data/${PROJECT_NAME}.6.in VERBATIM)
add_custom_command(OUTPUT ${generated_completion}
  COMMAND option_docs completion ${PROJECT_SOURCE_DIR}/data/${PROJECT_NAME}.bash-completion.in
          ${generated_completion}
  DEPENDS option_docs data/${PROJECT_NAME}.bash-completion.in VERBATIM)
add_custom_command(OUTPUT ${package_files}/${PROJECT_NAME}.6.gz
  COMMAND gzip -9nc ${generated_man_page} > ${package_files}/${PROJECT_NAME}.6.gz
  DEPENDS ${generated_man_page} VERBATIM)
# What software centres show (AppStream), with the releases of CHANGELOG.md.
set(metainfo_template ${PROJECT_SOURCE_DIR}/data/io.github.starscroll.starscroll.metainfo.xml.in)
get_filename_component(metainfo_name ${metainfo_template} NAME_WLE)
set(generated_metainfo ${package_files}/${metainfo_name})
add_custom_command(OUTPUT ${generated_metainfo}
  COMMAND ${CMAKE_COMMAND} -DIN=${metainfo_template} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DVERSION=${PROJECT_VERSION} "-DADDRESS=${STARSCROLL_SITE_ADDRESS}"
          -DOUT=${generated_metainfo} -P ${PROJECT_SOURCE_DIR}/cmake/metainfo.cmake
  DEPENDS ${metainfo_template} CHANGELOG.md cmake/metainfo.cmake VERBATIM)
# The README without the links into docs/, which is not installed.
add_custom_command(OUTPUT ${package_files}/README.md
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DOUT=${package_files}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  DEPENDS README.md cmake/installed_readme.cmake VERBATIM)
add_custom_target(compressed_docs ALL
  DEPENDS ${package_files}/${PROJECT_NAME}.6.gz ${generated_completion}
          ${package_files}/README.md ${generated_metainfo})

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
install(FILES ${generated_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence in Debian's machine-readable form, which the Debian packages carry too.
install(FILES ${package_files}/README.md CHANGELOG.md debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
