// SPDX-License-Identifier: GPL-2.0-or-later
// Options that do not go together: refused at once, in one line naming both, with status 2.
#include <string>
#include <vector>

#include "faults/harness.h"

namespace faults {

std::vector<Case> command_line_cases() {
    constexpr Cause cause = Cause::command_line;
    const std::string usage = " (see starscroll --help)";
    return {
        refused(cause, "--record with --fullscreen", {"--record", "x.gif", "--fullscreen"},
                "starscroll: --fullscreen applies to the window, not to --record" + usage, 2),
        refused(cause, "--record with --vsync", {"--record", "x.gif", "--vsync", "off"},
                "starscroll: --vsync applies to the window, not to --record" + usage, 2),
        refused(cause, "--quiet without --record", {"--quiet"},
                "starscroll: --quiet applies to recordings; add --record" + usage, 2),
        refused(cause, "--record with --terminal", {"--record", "x.gif", "--terminal"},
                "starscroll: --record and --terminal cannot be combined" + usage, 2),
    };
}

}  // namespace faults
