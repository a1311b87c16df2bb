# SPDX-License-Identifier: GPL-2.0-or-later
# Run by `cmake --install` (cmake/install.cmake sets the screensaver_* variables first): the
# screensaver's link to the program and its mate-screensaver entry, under the prefix and DESTDIR
# of this installation. Its variables all start with screensaver_, since the install script reads
# a quoted "program" in its component tests as a variable's name.
foreach(screensaver_place screensaver_dir screensaver_program_dir screensaver_entries_dir)
  if(NOT IS_ABSOLUTE "${${screensaver_place}}")
    set(${screensaver_place} "${CMAKE_INSTALL_PREFIX}/${${screensaver_place}}")
  endif()
endforeach()

file(RELATIVE_PATH screensaver_link "${screensaver_dir}"
     "${screensaver_program_dir}/${screensaver_name}")
set(screensaver_hack "$ENV{DESTDIR}${screensaver_dir}/${screensaver_name}")
message(STATUS "Installing: ${screensaver_hack} -> ${screensaver_link}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${screensaver_dir}")
file(CREATE_LINK "${screensaver_link}" "${screensaver_hack}" SYMBOLIC)

file(READ "${screensaver_entry}" screensaver_text)
string(REPLACE "@SCREENSAVER@" "${screensaver_dir}/${screensaver_name}" screensaver_text
       "${screensaver_text}")
set(screensaver_file "$ENV{DESTDIR}${screensaver_entries_dir}/${screensaver_name}.desktop")
message(STATUS "Installing: ${screensaver_file}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${screensaver_entries_dir}")
file(WRITE "${screensaver_file}" "${screensaver_text}")
file(CHMOD "${screensaver_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
