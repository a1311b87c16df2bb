// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: what is accepted and what is refused with a message.
#include <gtest/gtest.h>

#include <vector>

#include "host/options.h"

namespace {

ParsedOptions parse(std::vector<std::string_view> arguments) {
    return parse_options(arguments);
}

TEST(Options, AcceptsBothSpellingsOfValues) {
    const ParsedOptions a = parse({"--record", "out/f%05d.png", "--frames", "800"});
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.options.record, "out/f%05d.png");
    EXPECT_EQ(a.options.loop_frames, 800u);
    const ParsedOptions b = parse({"--frames=1", "--record=x%d.png"});
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.options.loop_frames, 1u);
    EXPECT_EQ(b.options.record, "x%d.png");
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_FALSE(parse({}).options.record);
}

TEST(Options, RefusesBadInputWithOneLine) {
    const std::vector<std::vector<std::string_view>> bad = {
        {"--bogus"},
        {"-x"},
        {"record"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames=-5"},
        {"--frames=abc"},
        {"--frames=12x"},
        {"--frames="},
        {"--frames", "1000000001"},
        {"--frames=99999999999"},
        {"--record"},
        {"--record="},
        {"--help=yes"},
    };
    for (const auto& arguments : bad) {
        const ParsedOptions parsed = parse(arguments);
        EXPECT_FALSE(parsed.error.empty()) << arguments[0];
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
    EXPECT_EQ(parse({"--frames", "1000000000"}).error, "");
}

}  // namespace
