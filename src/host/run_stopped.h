// SPDX-License-Identifier: GPL-2.0-or-later
// The one way the host ends a run of the intro at once: thrown on the intro's thread out of a
// retrace or a wait (a second Ctrl+C or close, a recording interrupted), let through by the
// emulated PC, and reported by whoever started the run with status 130.
#pragma once

#include <stdexcept>
#include <string>

class RunStopped : public std::runtime_error {
  public:
    explicit RunStopped(const std::string& what = "interrupted") : std::runtime_error(what) {}
};
