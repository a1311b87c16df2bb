// SPDX-License-Identifier: GPL-2.0-or-later
// Which picture file patterns are accepted, and what they expand to.
#include <gtest/gtest.h>

#include "host/recorder/file_pattern.h"

namespace {

// Pairs an accepted pattern and a picture number with the file name and folder expected; a pattern
// without a slash gives ".", one directly under the root gives "/".
struct Expansion {
    const char* pattern;
    std::uint64_t number;
    const char* name;
    const char* directory;
};

TEST(FilePattern, ExpandsTheOneIntegerConversion) {
    // A width is a minimum, so %02d with 123 yields f123.png uncut, and %% becomes one percent
    // sign without counting as the conversion.
    const Expansion cases[] = {
        {"out/f%05d.png", 7, "out/f00007.png", "out"},
        {"f%d.png", 864, "f864.png", "."},
        {"/tmp/a%%b%3i.png", 5, "/tmp/a%b  5.png", "/tmp"},
        {"%-4u.png", 12, "12  .png", "."},
        {"/f%02d.png", 123, "/f123.png", "/"},
        {"a/b/%d%%.png", 1, "a/b/1%.png", "a/b"},
    };
    for (const Expansion& c : cases) {
        std::string error;
        const auto pattern = FilePattern::parse(c.pattern, error);
        ASSERT_TRUE(pattern) << c.pattern << ": " << error;
        EXPECT_EQ(pattern->format(c.number), c.name);
        EXPECT_EQ(pattern->directory(), c.directory);
    }
}

TEST(FilePattern, RefusesAnythingButExactlyOneIntegerConversion) {
    // A conversion in the folder part is refused, as is a lone percent sign after a valid %d, and
    // f%%.png holds no conversion at all.
    for (const char* bad :
         {"out.png", "f%d%d.png", "f%s.png", "f%n.png", "f%.png", "f%", "f%5.2d.png", "f%123d.png",
          "%d/f.png", "f%ld.png", "f%x.png", "f%d%.png", "f%%.png"}) {
        std::string error;
        EXPECT_FALSE(FilePattern::parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    // Two valid conversions must be refused for their number, so the reason is checked too.
    FilePattern::parse("f%05d_%d.png", error);
    EXPECT_NE(error.find("more than one"), std::string::npos) << error;
}

}  // namespace
