# The desktop tree builds the DOS programs and the web page for their tests, each as an
# ExternalProject of this same source folder, configured with the same toolchain file as its
# preset and by default in that preset's own tree (build/dos, build/web), so `make dos`,
# `make web` and the tests share one build of each. The sanitized tree leaves them, and their
# tests, to the default one.
include(ExternalProject)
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

# other_target(NAME TREE TOOLCHAIN BYPRODUCT...)
function(other_target name tree toolchain)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tree}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${toolchain}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ARGN}
    # A tree that a preset made first is taken as it is; its build step configures it again when
    # a CMakeLists.txt changed.
    CONFIGURE_HANDLED_BY_BUILD ON)
endfunction()

if(INTRO_DOS_PROGRAMS)
  other_target(dos_programs ${INTRO_DOS_TREE} ${PROJECT_SOURCE_DIR}/cmake/dos-i386.cmake
               ${INTRO_DOS_TREE}/INTRO386.COM ${INTRO_DOS_TREE}/PROBE.COM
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
  other_target(web_page ${INTRO_WEB_TREE} ${INTRO_EMSCRIPTEN_TOOLCHAIN}
               ${INTRO_WEB_SITE}/index.html ${INTRO_WEB_SITE}/intro.js ${INTRO_WEB_SITE}/intro.wasm)
endif()
