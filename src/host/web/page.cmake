# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the page's index.html from web/index.html: the CRT look's shaders, as the window draws
# them too, and the look's constants, as the model defines them, put into their script elements;
# the preview image's size, read from its PNG header, and the site's address (or nothing, for a
# link relative to the page) into the tags that announce it; the number of the still picture,
# which is also the preview's, into the script.
# cmake -DPAGE=web/index.html -DSHADERS=src/host/look/shaders.cmake -DDEFINITIONS=file -DPREVIEW=png
#       -DADDRESS=https://host/folder/ -DSTILL_PICTURE=n -DOUT=file -P
cmake_minimum_required(VERSION 3.25)  # "@NAME@" stays a literal, not STILL_PICTURE's value
include(${SHADERS})
file(READ ${PAGE} page)
# As with the shaders below, the comments stay in the source: the script's whole-line ones and
# the style's, which are a tenth of the page (the license's line at the top stays).
string(REGEX REPLACE "\n[ ]*//[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n[ ]*/\\*([^*]|\\*+[^*/])*\\*+/" "" page "${page}")
file(READ ${DEFINITIONS} definitions)
string(REPLACE "@LOOK_DEFINITIONS@" "${definitions}" page "${page}")
# IHDR's width and height, big-endian, 16 bytes into the file.
file(READ ${PREVIEW} size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${size}" 0 8 width)
string(SUBSTRING "${size}" 8 8 height)
math(EXPR width "0x${width}")
math(EXPR height "0x${height}")
string(REPLACE "@PREVIEW_WIDTH@" "${width}" page "${page}")
string(REPLACE "@PREVIEW_HEIGHT@" "${height}" page "${page}")
if(ADDRESS AND NOT ADDRESS MATCHES "^https?://[^\"<>]+/$")
  message(FATAL_ERROR "the site's address is a web address ending in /, not '${ADDRESS}'")
endif()
string(REPLACE "@PREVIEW_ADDRESS@" "${ADDRESS}" page "${page}")
string(REPLACE "@STILL_PICTURE@" "${STILL_PICTURE}" page "${page}")
foreach(shader IN LISTS look_shaders)
  file(READ ${look_shader_folder}/${shader} source)
  # The comments stay in the source: the page carries only the code (GLSL has no strings).
  string(REGEX REPLACE "[ ]*//[^\n]*" "" source "${source}")
  string(REGEX REPLACE "\n\n+" "\n" source "${source}")
  if(source MATCHES "</")
    message(FATAL_ERROR "${shader} holds \"</\", which would end its script element")
  endif()
  string(TOUPPER "${shader}" name)
  string(REPLACE "." "_" name "${name}")
  string(REPLACE "@${name}@" "${source}" page "${page}")
endforeach()
if(page MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${PAGE}: ${CMAKE_MATCH_0} is left unfilled")
endif()
file(WRITE ${OUT}.new "${page}")
file(RENAME ${OUT}.new ${OUT})
