// SPDX-License-Identifier: GPL-2.0-or-later
// PROBE.COM's pictures from DOSBox against the same intro run on the emulated PC: every chosen
// picture's frame buffer and DAC byte for byte, the console output and the errorlevel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "intro/driver/intro.h"
#include "support/files.h"
#include "support/intro_run.h"

namespace {

using test_support::KeptRun;
using test_support::pictures_in;
using test_support::read_text;
using test_support::run_intro_keeping;

constexpr std::uint64_t loop_frames = DOS_LOOP_FRAMES;
const std::set<std::uint64_t> chosen_pictures = {DOS_PICTURES};

// The probe's dump: 64000 pixels, then the 768 DAC components.
using Dump = std::vector<std::uint8_t>;

class DosProbe : public testing::TestWithParam<std::uint64_t> {
  protected:
    // The same run on the emulated PC: Esc from frame N's sample on, as the probe reads it.
    static void SetUpTestSuite() {
        host_ = new KeptRun(run_intro_keeping(pictures_in(chosen_pictures), loop_frames));
        ASSERT_EQ(host_->exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }

    static KeptRun* host_;
};

KeptRun* DosProbe::host_ = nullptr;

std::string dump_name(std::uint64_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "/F%05llu.BIN", static_cast<unsigned long long>(number));
    return DOS_PROBE_FOLDER + std::string(name);
}

TEST_P(DosProbe, PictureEqualsTheHostsByteForByte) {
    const std::uint64_t number = GetParam();
    const std::string dos = read_text(dump_name(number));
    ASSERT_EQ(dos.size(), frame_buffer_size + dac_components) << dump_name(number);
    const StoredPicture& picture = host_->pictures.at(number);
    Dump host(picture.pixels.begin(), picture.pixels.end());
    host.insert(host.end(), picture.dac.begin(), picture.dac.end());
    std::size_t first_difference = 0;
    std::size_t differences = 0;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (static_cast<std::uint8_t>(dos[i]) != host[i] && differences++ == 0) {
            first_difference = i;
        }
    }
    EXPECT_EQ(differences, 0u) << "first at byte " << first_difference
                               << (first_difference >= frame_buffer_size ? " (DAC)" : " (pixels)");
}

INSTANTIATE_TEST_SUITE_P(Chosen, DosProbe, testing::ValuesIn(chosen_pictures),
                         [](const testing::TestParamInfo<std::uint64_t>& param) {
                             return "picture_" + std::to_string(param.param);
                         });

TEST(DosProbeRun, ConsoleHoldsExactlyTheCreditAndTheErrorlevelIsZero) {
    const std::string credit(exit_credit, sizeof exit_credit - 2);  // without '$' and NUL
    EXPECT_EQ(read_text(DOS_PROBE_FOLDER "/OUT.TXT"), credit);
    EXPECT_EQ(read_text(DOS_PROBE_FOLDER "/EL.TXT"), "0\r\n");
}

}  // namespace
