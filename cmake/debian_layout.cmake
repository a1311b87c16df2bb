# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack on what it installed, before it packs it: the program moves to /usr/games, where
# Debian keeps the programs of section games (a plain `cmake --install` keeps bin/, which is on
# every PATH), and the binaries lose the compiler's notes, as Debian's own stripping does.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*/usr/bin/${CPACK_PACKAGE_NAME}")
foreach(program IN LISTS programs)
  get_filename_component(bin "${program}" DIRECTORY)
  get_filename_component(usr "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${program}" "${usr}/games/${CPACK_PACKAGE_NAME}")
  # The screensaver's link follows the program.
  if(IS_SYMLINK "${usr}/libexec/xscreensaver/${CPACK_PACKAGE_NAME}")
    file(CREATE_LINK "../../games/${CPACK_PACKAGE_NAME}"
         "${usr}/libexec/xscreensaver/${CPACK_PACKAGE_NAME}" SYMBOLIC)
  endif()
  file(GLOB left "${bin}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${bin}")
  endif()
endforeach()

file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_DIRECTORY}/*/usr/games/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*/usr/lib/*.so")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${CPACK_STARSCROLL_STRIP}" --remove-section=.comment
                          --remove-section=.note "${binary}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
