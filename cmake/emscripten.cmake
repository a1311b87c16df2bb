# SPDX-License-Identifier: GPL-2.0-or-later
# The web page's toolchain file, for the web preset and the web tree the default tree builds:
# Debian's emscripten, whose own toolchain file is named here and nowhere else. A tree that
# builds the web tree includes this file with emscripten_check_only set, so that a missing
# emscripten is named when that tree is configured rather than when it builds.
set(emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten_toolchain})
  message(FATAL_ERROR "emscripten's toolchain file ${emscripten_toolchain} is missing: "
                      "scripts/install-deps web installs Debian's emscripten (a tree that builds "
                      "the page leaves it out with -DSTARSCROLL_WEB_PAGE=OFF)")
endif()
if(NOT emscripten_check_only)
  include(${emscripten_toolchain})
endif()
