// SPDX-License-Identifier: GPL-2.0-or-later
// A platform that records every call the intro makes, with just enough hardware behind it
// (memory, DAC, keyboard port) for the intro's own logic to be checked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class Call {
    set_video_mode,
    set_dac_block,
    read_dac,
    write_dac,
    wait_vertical_retrace,
    read_scan_code,
    print_dollar_string,
    terminate,
    mask_interrupts,
    unmask_interrupts,
    frame_buffer_write,
    frame_buffer_move,
};

struct CallRecord {
    Call call;
    std::uint32_t a = 0;  // mode, first, offset or code
    std::uint32_t b = 0;  // count, n, colour or source
    std::uint32_t c = 0;  // move length
};

// Thrown by the fake terminate, so a test regains control where the program would end.
struct ProgramTerminated {
    int code;
};

// Thrown when a run goes on past `max_retraces`, so a broken exit cannot hang the tests.
struct RunawayProgram {};

struct FakePlatform {
    std::vector<CallRecord> calls;
    std::array<std::uint8_t, 65536> memory{};
    std::array<std::uint8_t, dac_components> dac{};
    // What the keyboard port reads at the n-th sample (counted from 1).
    std::function<std::uint8_t(int sample)> scan_code_at = [](int) { return std::uint8_t{0}; };
    bool interrupts_enabled = true;
    std::vector<bool> interrupts_at_retrace;
    std::vector<std::array<std::uint8_t, dac_components>> dac_writes;  // each write_dac's data
    std::string console;
    int samples = 0;
    int retraces = 0;
    int max_retraces = 100000;

    std::size_t count(Call call) const;
};

// The fake in use; reset() gives a fresh one and resets the intro's own state too.
FakePlatform& fake();
void reset();

// Runs the whole intro and returns its exit code.
int run_intro_on_fake();
