// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a presenter, or a recording format, can be used here, and if not, why not: every one
// answers through a function `<name>_availability()` beside its `run_<name>`, and a build that
// switched it off links a stand-in (`unavailable.cpp` in its folder) that says so.
#pragma once

#include <string>
#include <utility>

// How far an availability function looks: only at what this program was built with (for
// --version, which opens and loads nothing), or also at this machine, now.
enum class Probe { build, here };

class Availability {
  public:
    enum class State { available, built, not_built, unusable };

    static Availability yes() { return {State::available, {}}; }
    // Built, and the machine not asked yet (Probe::build).
    static Availability built_not_asked() { return {State::built, {}}; }
    // Switched off when this program was built.
    static Availability not_built(std::string why) { return {State::not_built, std::move(why)}; }
    // Built, but not here and now (no display, no terminal, no encoder).
    static Availability unusable(std::string why) { return {State::unusable, std::move(why)}; }

    bool available() const { return state_ == State::available; }
    bool built() const { return state_ != State::not_built; }
    // One line for the user; empty when available or not asked.
    const std::string& why_not() const { return why_not_; }

  private:
    Availability(State state, std::string why_not) : state_(state), why_not_(std::move(why_not)) {}

    State state_;
    std::string why_not_;
};
