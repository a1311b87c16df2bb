# SPDX-License-Identifier: GPL-2.0-or-later
# The reference recording: INTRO --record FOLDER/f%05d.png --frames FRAMES into a fresh FOLDER,
# and what it printed in FOLDER/stdout.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${INTRO} --quiet --record ${FOLDER}/f%05d.png --frames ${FRAMES}
                RESULT_VARIABLE status OUTPUT_FILE ${FOLDER}/stdout)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE ${FOLDER})
  message(FATAL_ERROR "the reference recording failed: ${status}")
endif()
