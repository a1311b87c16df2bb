// SPDX-License-Identifier: GPL-2.0-or-later
// The program's text is UTF-8; Windows' own calls take UTF-16. The two ways between them.
#pragma once

#include <string>

std::wstring wide_text(const std::string& utf8);
std::string narrow_text(const std::wstring& utf16);

// The line the system has for an error number of its own (GetLastError()), without its full stop.
std::string system_message(unsigned long error);
