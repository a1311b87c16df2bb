// SPDX-License-Identifier: GPL-2.0-or-later
// The one thing asked of the terminal's compiled terminfo description: whether it can move the
// cursor (its "cup" string), which every way of drawing here needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True only when a description of `term` is found and has no cursor move; a terminal with no
// description found is taken to be xterm-like. `environment` ("NAME=value") gives TERMINFO,
// TERMINFO_DIRS and HOME.
bool terminal_description_lacks_cursor_move(const std::string& term,
                                            const std::vector<std::string>& environment);

// The same for a description's bytes: true when they are one and have no cursor move.
bool description_lacks_cursor_move(std::string_view description);
