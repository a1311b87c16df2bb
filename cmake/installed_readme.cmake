# SPDX-License-Identifier: GPL-2.0-or-later
# The README as it is installed: the source tree's docs/ is not installed with it, so its
# pictures are left out and a link into docs/ becomes the file's name in the source tree, beside
# the manual page, which is installed.
# cmake -DREADME=README.md -DOUT=file -P installed_readme.cmake
file(READ ${README} text)
string(REGEX REPLACE "!\\[[^]\n]*\\]\\(docs/[^)\n]*\\)\n\n" "" text "${text}")
string(REGEX REPLACE "\\[(docs/[^]\n]*)\\]\\(docs/[^)\n]*\\)" "`\\1` in the source" text
       "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\((docs/[^)\n]*)\\)" "\\1 (`\\2` in the source)" text
       "${text}")
if(text MATCHES "\\]\\(docs/")
  message(FATAL_ERROR "${README} links into docs/ in a way this script does not know")
endif()
file(WRITE ${OUT} "${text}")
