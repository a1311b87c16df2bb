// SPDX-License-Identifier: GPL-2.0-or-later
// The page's console takes the failure's line (the page shows it too).
#include <cstdio>
#include <string>

#include "host/report.h"

void write_report_line(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}
