// PROBE.COM's pictures from DOSBox against the same intro run on the emulated PC: every chosen
// picture's frame buffer and DAC byte for byte, the console output and the errorlevel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/intro.h"
#include "platform/emulated/emulated_pc.h"
#include "support/files.h"

namespace {

using test_support::read_text;

constexpr std::uint64_t loop_frames = DOS_LOOP_FRAMES;
const std::vector<std::uint64_t> chosen_pictures = {DOS_PICTURES};

// The probe's dump: 64000 pixels, then the 768 DAC components.
using Dump = std::vector<std::uint8_t>;

// Presses Esc at picture N, as the probe reads it from frame N's sample on, and keeps the
// chosen pictures in the probe's layout.
class ChosenPictures final : public Presenter {
  public:
    std::map<std::uint64_t, Dump> dumps;

    void retrace(const Picture& picture, Keyboard& keyboard) override {
        for (std::uint64_t number : chosen_pictures) {
            if (number == picture.number) {
                Dump& dump = dumps[number];
                dump.assign(picture.pixels.begin(), picture.pixels.end());
                dump.insert(dump.end(), picture.dac.begin(), picture.dac.end());
            }
        }
        if (picture.number == loop_frames) {
            keyboard.send(scan_code_escape);
        }
    }
};

class DosProbe : public testing::TestWithParam<std::uint64_t> {
  protected:
    static void SetUpTestSuite() {
        reset_intro();
        std::FILE* console = std::tmpfile();
        ASSERT_NE(console, nullptr);
        EmulatedPc pc(host_, console);
        ASSERT_EQ(pc.run(run_intro), 0);
        std::fclose(console);
    }

    static ChosenPictures host_;
};

ChosenPictures DosProbe::host_;

std::string dump_name(std::uint64_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "/F%05llu.BIN", static_cast<unsigned long long>(number));
    return DOS_PROBE_FOLDER + std::string(name);
}

TEST_P(DosProbe, PictureEqualsTheHostsByteForByte) {
    const std::uint64_t number = GetParam();
    const std::string dos = read_text(dump_name(number));
    ASSERT_EQ(dos.size(), frame_buffer_size + dac_components) << dump_name(number);
    const Dump& host = host_.dumps.at(number);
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
