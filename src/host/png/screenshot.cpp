// SPDX-License-Identifier: GPL-2.0-or-later
// Screenshots: two PNG files under names that are new, written whole.
#include "host/png/screenshot.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "host/files/output_file.h"
#include "host/png/png_encoder.h"
#include "host/program_name.h"
#include "platform/emulated/display_shape.h"

namespace {

// The 4:3 copy: 320 x 240 square pixels times 5, which is exactly 5 x 6 blocks, 1600 x 1200.
constexpr auto four_by_three_scale = static_cast<unsigned>(pixel_shape.across);
constexpr unsigned most_numbers = 9999;

std::string numbered(unsigned number, const char* suffix) {
    char name[32];
    std::snprintf(name, sizeof name, PROGRAM_NAME "-%04u%s.png", number, suffix);
    return name;
}

// A name the picture was given before its 4:3 partner had one: removed when the partner's name
// is taken, but only once the picture has its next name (a file without any name left cannot be
// given another), or when the save fails.
struct StaleName {
    std::filesystem::path path;
    ~StaleName() { drop(); }
    void drop() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            path.clear();
        }
    }
};

ScreenshotFiles save(const Picture& picture, const std::filesystem::path& directory) {
    OutputFile original = OutputFile::create_in(directory.string());
    original.write(encode_png(picture));
    OutputFile four_by_three = OutputFile::create_in(directory.string());
    four_by_three.write(encode_png(picture, four_by_three_scale));

    StaleName stale;
    for (unsigned number = 1; number <= most_numbers; ++number) {
        ScreenshotFiles files{directory / numbered(number, ""),
                              directory / numbered(number, "-4x3")};
        // A name taken, even meanwhile, moves the pair on to the next number.
        if (!original.link_if_free(files.picture.string())) {
            continue;
        }
        stale.drop();
        stale.path = files.picture;  // until its partner has a name too
        if (four_by_three.link_if_free(files.four_by_three.string())) {
            stale.path.clear();
            return files;
        }
    }
    throw ScreenshotError("cannot save a screenshot in " + directory.string() +
                          ": " PROGRAM_NAME "-0001 to " + numbered(most_numbers, "") +
                          " are all taken");
}

}  // namespace

ScreenshotFiles save_screenshot(const Picture& picture, const std::filesystem::path& directory) {
    try {
        return save(picture, directory);
    } catch (const FileError& failure) {
        throw ScreenshotError(std::string("cannot save a screenshot: ") + failure.what());
    }
}
