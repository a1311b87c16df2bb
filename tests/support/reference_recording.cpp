// SPDX-License-Identifier: GPL-2.0-or-later
// The reference recording's files, in the folder the build names.
#include "support/reference_recording.h"

#include <cstdio>

namespace test_support {

const std::filesystem::path& reference_folder() {
    static const std::filesystem::path folder = STARSCROLL_REFERENCE_FOLDER;
    return folder;
}

std::filesystem::path reference_file(std::uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05llu.png", static_cast<unsigned long long>(number));
    return reference_folder() / name;
}

std::optional<DecodedPng> reference_picture(std::uint64_t number) {
    return read_png(reference_file(number));
}

}  // namespace test_support
