// SPDX-License-Identifier: GPL-2.0-or-later
// The picture on screen saved as files to share: the picture itself, 320 x 200 and indexed, with
// the pHYs chunk of a 4:3 screen's 5:6 pixels, and beside it a 4:3 copy with square pixels for
// viewers that ignore pHYs (browsers do), each pixel a 5 x 6 block: 1600 x 1200.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/emulated/presenter.h"

class ScreenshotError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ScreenshotFiles {
    std::filesystem::path picture;        // starscroll-0001.png
    std::filesystem::path four_by_three;  // starscroll-0001-4x3.png
};

// Writes starscroll-NNNN.png and starscroll-NNNN-4x3.png into `directory`, with the first number
// from 1 for which neither name is taken. No file is ever replaced, and none is left half-written
// (host/files/output_file.h). Throws ScreenshotError with the line to show.
ScreenshotFiles save_screenshot(const Picture& picture, const std::filesystem::path& directory);
