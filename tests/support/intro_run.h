// SPDX-License-Identifier: GPL-2.0-or-later
// The whole intro on the emulated PC, as a recording makes it, keeping the pictures a test or a
// benchmark holds against others: the DOS programs' dumps, the 8086 program on Unicorn, a
// renderer's input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/emulated/presenter.h"

namespace test_support {

// Whether the picture numbered so (from 1) is kept.
using PicturesWanted = std::function<bool(std::uint64_t number)>;
PicturesWanted pictures_in(std::set<std::uint64_t> numbers);
PicturesWanted pictures_up_to(std::uint64_t last);

struct KeptRun {
    int exit_code = -1;
    std::string console;                              // what the intro printed through DOS
    std::map<std::uint64_t, StoredPicture> pictures;  // by number
};

// Runs the intro afresh with Esc from frame `loop_frames`'s sample on, as --frames does, so
// `loop_frames` frames of the loop and the fade.
KeptRun run_intro_keeping(const PicturesWanted& wanted, std::uint64_t loop_frames);

}  // namespace test_support
