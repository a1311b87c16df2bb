# SPDX-License-Identifier: GPL-2.0-or-later
# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=identifier -P embed_file.cmake: the bytes of INPUT
# as a constexpr array NAME in OUTPUT, so a program carries a data file of the project in itself.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
     "// Made by cmake/embed_file.cmake from ${INPUT}; not to be edited.\n#pragma once\n\n"
     "inline constexpr unsigned char ${NAME}[] = {\n    ${bytes}\n};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
