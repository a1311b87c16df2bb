# SPDX-License-Identifier: GPL-2.0-or-later
# nasm, which assembles the 8086 program: looked for by the DOS tree, and first by a tree that
# builds the DOS tree, so that a missing assembler is named when that tree is configured; the
# DOS tree is then given what it found.
find_program(NASM_EXECUTABLE nasm)
if(NOT NASM_EXECUTABLE)
  message(FATAL_ERROR "nasm is needed for the DOS programs: scripts/install-deps dos installs it "
                      "(a tree that builds them leaves them out with "
                      "-DSTARSCROLL_DOS_PROGRAMS=OFF)")
endif()
