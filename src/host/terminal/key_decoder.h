// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes typed into a raw terminal, turned into the scan codes a PC keyboard sends on a press.
// An Esc byte is either the Esc key or the start of an escape sequence (arrows, function
// keys); only a lone one is the key, so the decoder holds it until the next byte or a pause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KeyDecoder {
  public:
    // A terminal sends a sequence in one burst; a pause this long after Esc means the key.
    static constexpr int lone_escape_ms = 40;

    // Scan codes (make codes only) of the keys these bytes complete.
    std::vector<std::uint8_t> feed(std::uint8_t byte);

    // No byte came for lone_escape_ms: a held Esc was the key itself.
    std::vector<std::uint8_t> pause();

    // Whether an Esc is held, so the caller knows to wait only lone_escape_ms for more.
    bool waiting() const { return state_ != State::ground; }

    // The parameter bytes kept of one sequence; a longer one is no key and is dropped whole.
    static constexpr std::size_t max_parameter_bytes = 16;
    std::size_t parameters_held() const { return parameters_.size(); }

  private:
    enum class State { ground, escape, csi, ss3 };
    State state_ = State::ground;
    std::vector<std::uint8_t> parameters_;
    bool too_long_ = false;
};

// The set-1 make code of a plain byte typed in ground state; 0 when the PC has no such key.
std::uint8_t make_code_of_byte(std::uint8_t byte);
