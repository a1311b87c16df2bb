# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows release: the program, the same program as a screensaver (linked for the desktop,
# so no console opens with it), the README for Windows and the licence, in
# starscroll-windows.zip beside them.
add_executable(${PROJECT_NAME}_screensaver src/host/main.cpp)
target_link_libraries(${PROJECT_NAME}_screensaver PRIVATE host_window host_terminal host_recorder
                                                          host_common intro_core emulated_pc)
set_target_properties(${PROJECT_NAME}_screensaver PROPERTIES OUTPUT_NAME ${PROJECT_NAME}
                      SUFFIX .scr WIN32_EXECUTABLE ON)
target_link_options(${PROJECT_NAME}_screensaver PRIVATE -mwindows)

set(windows_zip ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-windows.zip)
set(zip_folder ${CMAKE_BINARY_DIR}/zip)
# The text files with Windows' line ends, which Notepad before Windows 10 needs.
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${PROJECT_NAME}>
          $<TARGET_FILE:${PROJECT_NAME}_screensaver> ${zip_folder}
  COMMAND sed -e "s/$/\\r/" ${PROJECT_SOURCE_DIR}/data/windows/README.txt > ${zip_folder}/README.txt
  COMMAND sed -e "s/$/\\r/" ${PROJECT_SOURCE_DIR}/COPYING > ${zip_folder}/COPYING.txt
  COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${zip_folder}
  COMMAND cd ${zip_folder} && TZ=UTC find . -type f -exec touch -d 2000-01-01T00:00:00 {} +
  COMMAND cd ${zip_folder} && zip -X -q -D ${windows_zip} ${PROJECT_NAME}.exe ${PROJECT_NAME}.scr
          README.txt COPYING.txt
  DEPENDS ${PROJECT_NAME} ${PROJECT_NAME}_screensaver ${PROJECT_SOURCE_DIR}/data/windows/README.txt
          ${PROJECT_SOURCE_DIR}/COPYING
  COMMENT "Packing ${PROJECT_NAME}-windows.zip" VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${windows_zip})

# What the Windows tests under Wine watch the program with (tests/windows); not in the zip.
add_executable(window_probe tests/windows/window_probe.cpp)
target_link_options(window_probe PRIVATE -municode)
