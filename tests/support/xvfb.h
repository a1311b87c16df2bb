// SPDX-License-Identifier: GPL-2.0-or-later
// A virtual X server of the test's own, on whatever display number is free.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace test_support {

class Xvfb {
  public:
    // Starts the server and waits until it accepts clients; ok() is false when it cannot run.
    // `arguments` go to the server after the screen's (e.g. "-extension", "MIT-SHM" to leave
    // an extension out, as a remote display's server does).
    explicit Xvfb(const std::vector<std::string>& arguments = {});
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // e.g. ":3"
    const std::string& problem() const { return problem_; }

  private:
    std::optional<Child> server_;
    std::string display_;
    std::string problem_;
};

}  // namespace test_support
