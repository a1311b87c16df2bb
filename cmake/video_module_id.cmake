# SPDX-License-Identifier: GPL-2.0-or-later
# Writes OUTPUT, a source file that holds the build ID the linker gave the video module MODULE,
# so the program can tell its own module from any other file before it runs any of its code.
#   cmake -DMODULE=starscroll-video.so -DOUTPUT=video_module_id.cpp -P video_module_id.cmake
# The ID is a GNU note near the start of the file: name size 4, ID size 20, type 3, "GNU\0".
file(READ ${MODULE} start LIMIT 16384 HEX)
string(REGEX MATCH "040000001400000003000000474e5500([0-9a-f][0-9a-f])+" note "${start}")
string(LENGTH "${note}" length)
if(length LESS 72)
  message(FATAL_ERROR "${MODULE} has no 20-byte build ID near its start")
endif()
string(SUBSTRING "${note}" 32 40 id)
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT
"// SPDX-License-Identifier: GPL-2.0-or-later
// Made by the build from the video module it linked (cmake/video_module_id.cmake).
#include \"host/recorder/video/module_file.h\"

const char video_module_build_id[] = \"${id}\";
" @ONLY)
