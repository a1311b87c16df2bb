# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the page's index.html from web/index.html: the CRT look's shaders, as the window draws
# them too, and the look's constants, as the model defines them, put into their script elements.
# cmake -DPAGE=web/index.html -DSHADERS=src/host/look/shaders.cmake -DDEFINITIONS=file -DOUT=file -P
include(${SHADERS})
file(READ ${PAGE} page)
file(READ ${DEFINITIONS} definitions)
string(REPLACE "@LOOK_DEFINITIONS@" "${definitions}" page "${page}")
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
