# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop program hardened as Debian builds its packages, each measure added only where the
# flags it is built with (CXXFLAGS, LDFLAGS, a distribution's own) or the compiler itself do not
# already choose one: a packager's choice, stronger or weaker, is theirs to make.
include(CheckCXXSourceCompiles)

string(TOUPPER "${CMAKE_BUILD_TYPE}" hardening_build_type)
set(given_compile_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${hardening_build_type}}")
set(given_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_MODULE_LINKER_FLAGS}")

# Buffer calls checked where the compiler sees the sizes, which takes an optimised build. A level
# defined twice is an error of its own ("_FORTIFY_SOURCE redefined"), so the compiler is asked
# whether these flags (-Wp,-D_FORTIFY_SOURCE=3, say) or its own defaults already define one.
set(CMAKE_REQUIRED_FLAGS "-O2 ${CMAKE_CXX_FLAGS_${hardening_build_type}}")
set(CMAKE_REQUIRED_QUIET ON)
unset(STARSCROLL_FORTIFY_GIVEN CACHE)
check_cxx_source_compiles("
#ifndef _FORTIFY_SOURCE
#error no level given
#endif
int main() { return 0; }" STARSCROLL_FORTIFY_GIVEN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)
if(NOT STARSCROLL_FORTIFY_GIVEN AND NOT given_compile_flags MATCHES "_FORTIFY_SOURCE")
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()

# A guarded stack.
if(NOT given_compile_flags MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

if(WIN32)
  # mingw-w64's fortified calls and stack guard live in libssp; a Windows program has no RELRO.
  link_libraries(ssp)
  return()
endif()

# Every relocation resolved and made read-only before main.
if(NOT given_link_flags MATCHES "relro")
  add_link_options(-Wl,-z,relro)
endif()
if(NOT given_link_flags MATCHES "(-z,|-z )(now|lazy)")
  add_link_options(-Wl,-z,now)
endif()
