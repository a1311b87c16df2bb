# SPDX-License-Identifier: GPL-2.0-or-later
# The AppStream metainfo: data/starscroll.metainfo.xml.in with the releases of CHANGELOG.md (each
# "## VERSION - YYYY-MM-DD" heading and its "- " items) and, when the site's address is known, the
# site and its preview picture (the intro at its default look) as the screenshot.
# cmake -DIN=template -DCHANGELOG=CHANGELOG.md -DVERSION=x.y.z -DADDRESS=url/ -DOUT=file
#       -P metainfo.cmake
function(escape_xml text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS ${CHANGELOG} lines)
set(releases "")
set(item "")
set(in_release OFF)
set(first_version "")
# A sentinel heading closes the last release.
list(APPEND lines "## end")
foreach(line IN LISTS lines)
  if(line MATCHES "^- (.*)$" OR line MATCHES "^## " OR line STREQUAL "")
    if(NOT item STREQUAL "")
      escape_xml("${item}" item)
      string(APPEND releases "          <li>${item}</li>\n")
      set(item "")
    endif()
  endif()
  if(line MATCHES "^## ")
    if(in_release)
      string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
      set(in_release OFF)
    endif()
    if(line STREQUAL "## end")
      break()
    endif()
    if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      message(FATAL_ERROR "${CHANGELOG}: \"${line}\" is not \"## VERSION - YYYY-MM-DD\"")
    endif()
    if(first_version STREQUAL "")
      set(first_version ${CMAKE_MATCH_1})
    endif()
    string(APPEND releases "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n"
                           "      <description>\n        <ul>\n")
    set(in_release ON)
  elseif(in_release AND line MATCHES "^- (.*)$")
    set(item "${CMAKE_MATCH_1}")
  elseif(in_release AND line MATCHES "^  +(.*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT first_version STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} names ${first_version} first, the build is ${VERSION}")
endif()
string(REGEX REPLACE "\n$" "" METAINFO_RELEASES "${releases}")

set(METAINFO_SITE "")
if(NOT ADDRESS STREQUAL "")
  escape_xml("${ADDRESS}" address)
  set(METAINFO_SITE "  <url type=\"homepage\">${address}</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>The stars and the message's first words in the band</caption>
      <image type=\"source\">${address}preview.png</image>
    </screenshot>
  </screenshots>
")
endif()
configure_file(${IN} ${OUT} @ONLY)
