# The desktop tree builds the DOS programs and the web page for their tests, each in a tree of
# this same source folder configured with the same toolchain file as its preset, by default that
# preset's own tree (build/dos, build/web), so `make dos`, `make web` and the tests share one
# build of each. The sanitized tree leaves them, and their tests, to the default one.
if(INTRO_SANITIZE)
  set(other_targets_default OFF)
else()
  set(other_targets_default ON)
endif()
option(INTRO_DOS_PROGRAMS "Build the DOS programs and run their tests" ${other_targets_default})
option(INTRO_WEB_PAGE "Build the web page and run its tests" ${other_targets_default})
set(INTRO_DOS_TREE ${CMAKE_BINARY_DIR}/dos CACHE PATH "Build tree of the DOS programs")
set(INTRO_WEB_TREE ${CMAKE_BINARY_DIR}/web CACHE PATH "Build tree of the web page")
set(INTRO_EMSCRIPTEN_TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    CACHE FILEPATH "emscripten's CMake toolchain file (Debian's emscripten)")

# other_tree(NAME TREE [TARGET name] [OPTIONS cache options...] [BYPRODUCTS files...]): the
# target NAME builds TREE at each build (cmake/build_tree.cmake), an incremental build like any
# other.
function(other_tree name tree)
  cmake_parse_arguments(PARSE_ARGV 2 other "" "TARGET" "OPTIONS;BYPRODUCTS")
  list(JOIN other_OPTIONS "|" options)
  add_custom_target(${name} ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DTREE=${tree}
            -DGENERATOR=${CMAKE_GENERATOR} -DTARGET=${other_TARGET} -DOPTIONS=${options}
            -P ${PROJECT_SOURCE_DIR}/cmake/build_tree.cmake
    BYPRODUCTS ${other_BYPRODUCTS}
    COMMENT "Building ${tree}"
    VERBATIM)
endfunction()

if(INTRO_DOS_PROGRAMS)
  other_tree(dos_programs ${INTRO_DOS_TREE}
    OPTIONS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-i386.cmake
    BYPRODUCTS ${INTRO_DOS_TREE}/INTRO386.COM ${INTRO_DOS_TREE}/PROBE.COM
               ${INTRO_DOS_TREE}/FILL.COM)
  # The 8086 program is built in the DOS tree too; its tests find it through this target.
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/platform/dos8086/CMakeLists.txt)
    add_custom_target(dos8086_programs DEPENDS dos_programs)
    set_target_properties(dos8086_programs PROPERTIES
                          COM_DIR ${INTRO_DOS_TREE}/src/platform/dos8086)
  endif()
endif()
if(INTRO_WEB_PAGE)
  if(NOT EXISTS ${INTRO_EMSCRIPTEN_TOOLCHAIN})
    message(FATAL_ERROR "emscripten's toolchain file ${INTRO_EMSCRIPTEN_TOOLCHAIN} is missing: "
                        "scripts/install-deps installs Debian's emscripten "
                        "(or configure with -DINTRO_WEB_PAGE=OFF)")
  endif()
  set(INTRO_WEB_SITE ${INTRO_WEB_TREE}/site)
  other_tree(web_page ${INTRO_WEB_TREE}
    OPTIONS -DCMAKE_TOOLCHAIN_FILE=${INTRO_EMSCRIPTEN_TOOLCHAIN}
    BYPRODUCTS ${INTRO_WEB_SITE}/index.html ${INTRO_WEB_SITE}/intro.js
               ${INTRO_WEB_SITE}/intro.wasm)
endif()
