# SPDX-License-Identifier: GPL-2.0-or-later
# The trees this build makes of its own sources in another configuration: the DOS programs and
# the web page, each with its preset's toolchain file and by default in that preset's tree
# (build/dos, build/web), so `make dos`, `make web` and the tests share one build of each. The
# default preset builds them; the sanitized tree leaves them, and their tests, to it.
#
# Each tree is an ExternalProject of this same source folder. Its configure step runs again
# whenever its options change, so a changed option reaches the tree. Its build step runs when a
# file a tree can be made from has changed, and the tree's own Ninja then rebuilds only what
# that file touches: a build with nothing to do runs nothing in any tree.
include(ExternalProject)

option(STARSCROLL_DOS_PROGRAMS "Build the DOS programs and run their tests" OFF)
option(STARSCROLL_WEB_PAGE "Build the web page and run its tests" OFF)
option(STARSCROLL_WINDOWS_PROGRAM "Build the Windows program and run its tests under Wine" OFF)
set(STARSCROLL_WINDOWS_TREE ${CMAKE_BINARY_DIR}/windows CACHE PATH
    "Build tree of the Windows program")
set(STARSCROLL_DOS_TREE ${CMAKE_BINARY_DIR}/dos CACHE PATH "Build tree of the DOS programs")
set(STARSCROLL_WEB_TREE ${CMAKE_BINARY_DIR}/web CACHE PATH "Build tree of the web page")

# What a tree of this source folder is made from: everything but the tests, the benchmarks and
# the build trees, none of which another configuration builds.
file(GLOB_RECURSE intro_tree_inputs CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/* ${PROJECT_SOURCE_DIR}/cmake/* ${PROJECT_SOURCE_DIR}/web/*
  ${PROJECT_SOURCE_DIR}/data/*)
list(APPEND intro_tree_inputs ${PROJECT_SOURCE_DIR}/CMakeLists.txt)

# add_intro_tree(NAME TREE [TARGET target] [CMAKE_ARGS -DVAR=value...]
#                [CMAKE_CACHE_ARGS -DVAR:TYPE=value...] [BYPRODUCTS files...]): the target NAME
# configures TREE from this source folder with those arguments and builds it (TARGET alone,
# when given).
function(add_intro_tree name tree)
  cmake_parse_arguments(PARSE_ARGV 2 tree "" "TARGET" "CMAKE_ARGS;CMAKE_CACHE_ARGS;BYPRODUCTS")
  set(target_option)
  if(tree_TARGET)
    set(target_option --target ${tree_TARGET})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS -DSTARSCROLL_WARNINGS_AS_ERRORS=${STARSCROLL_WARNINGS_AS_ERRORS} ${tree_CMAKE_ARGS}
    CMAKE_CACHE_ARGS ${tree_CMAKE_CACHE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> ${target_option}
    BUILD_BYPRODUCTS ${tree_BYPRODUCTS}
    INSTALL_COMMAND "")
  ExternalProject_Add_StepDependencies(${name} build ${intro_tree_inputs})
  # A tree removed by hand is made and configured afresh: its cache is this step's product.
  ExternalProject_Add_Step(${name} recreate
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}
    DEPENDEES mkdir
    DEPENDERS configure
    BYPRODUCTS ${tree}/CMakeCache.txt)
endfunction()

if(STARSCROLL_DOS_PROGRAMS)
  include(${PROJECT_SOURCE_DIR}/cmake/nasm.cmake)
  # The 8086 program's own probe and fill programs stay in its folder of the DOS tree.
  set(STARSCROLL_DOS8086_DIR ${STARSCROLL_DOS_TREE}/src/dos/8086)
  add_intro_tree(dos_programs ${STARSCROLL_DOS_TREE}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-i386.cmake
    CMAKE_CACHE_ARGS -DNASM_EXECUTABLE:FILEPATH=${NASM_EXECUTABLE}
    BYPRODUCTS ${STARSCROLL_DOS_TREE}/INTRO386.COM ${STARSCROLL_DOS_TREE}/PROBE.COM
               ${STARSCROLL_DOS_TREE}/INTRO.COM ${STARSCROLL_DOS8086_DIR}/INTRO.COM
               ${STARSCROLL_DOS8086_DIR}/PROBE.COM ${STARSCROLL_DOS8086_DIR}/FILL.COM)
endif()

if(STARSCROLL_WEB_PAGE)
  set(emscripten_check_only ON)
  include(${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake)
  unset(emscripten_check_only)
  set(STARSCROLL_WEB_SITE ${STARSCROLL_WEB_TREE}/site)
  add_intro_tree(web_page ${STARSCROLL_WEB_TREE}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake
               -DSTARSCROLL_SITE_ADDRESS=${STARSCROLL_SITE_ADDRESS}
    BYPRODUCTS ${STARSCROLL_WEB_SITE}/index.html ${STARSCROLL_WEB_SITE}/intro.js
               ${STARSCROLL_WEB_SITE}/intro.wasm)
endif()

if(STARSCROLL_WINDOWS_PROGRAM)
  # The windows preset's settings: the program as it is released, and the tests' probe.
  add_intro_tree(windows_program ${STARSCROLL_WINDOWS_TREE}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=Release -DSTARSCROLL_TESTS=OFF -DSTARSCROLL_TEST_HOOKS=OFF
               -DSTARSCROLL_BENCHMARKS=OFF -DSTARSCROLL_DOS_PROGRAMS=OFF
               -DSTARSCROLL_WEB_PAGE=OFF -DSTARSCROLL_TERMINAL=OFF -DSTARSCROLL_VIDEO=OFF
    BYPRODUCTS ${STARSCROLL_WINDOWS_TREE}/${PROJECT_NAME}.exe
               ${STARSCROLL_WINDOWS_TREE}/${PROJECT_NAME}.scr
               ${STARSCROLL_WINDOWS_TREE}/window_probe.exe
               ${STARSCROLL_WINDOWS_TREE}/${PROJECT_NAME}-windows.zip)
endif()
