# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DSOURCE_DIR=src -P check_intro_includes.cmake: the intro and the platform it runs on
# include each other one way only. The intro (SOURCE_DIR/intro) may include only <cstdint>,
# <cstddef>, the platform header and its own headers: anything else would not build for DOS or
# the browser. The platform (SOURCE_DIR/platform) may include no header of the intro, which is
# what runs on it; the programs that run the intro (src/host, src/dos) include both.
cmake_minimum_required(VERSION 3.25)

# include_failures(FOLDER RESULT ALLOWED_REGEX): each "file: include" under FOLDER whose quoted
# or angled include does not match ALLOWED_REGEX, appended to RESULT.
function(include_failures folder result allowed)
  file(GLOB_RECURSE sources ${folder}/*.cpp ${folder}/*.h)
  set(found ${${result}})
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      string(REGEX MATCH "[<\"][^>\"]*[>\"]" target "${line}")
      if(NOT target MATCHES "${allowed}")
        list(APPEND found "${source}: ${target}")
      endif()
    endforeach()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

set(intro_failures "")
set(intro_own "\"intro/(driver|scroller|starfield|palette)/[^\"]*\"")
include_failures(${SOURCE_DIR}/intro intro_failures
  "^(<cstdint>|<cstddef>|\"platform/platform\\.h\"|${intro_own})$")
set(platform_failures "")
include_failures(${SOURCE_DIR}/platform platform_failures "^(<[^>]*>|\"platform/[^\"]*\")$")

set(report "")
if(intro_failures)
  list(JOIN intro_failures "\n" lines)
  string(APPEND report "the intro includes what a freestanding target lacks:\n${lines}\n")
endif()
if(platform_failures)
  list(JOIN platform_failures "\n" lines)
  string(APPEND report "the platform includes what is not the platform's:\n${lines}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "the intro includes only freestanding headers, the platform none of the intro's")
