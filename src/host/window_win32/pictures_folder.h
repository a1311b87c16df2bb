// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's screenshots go on Windows: starscroll in the user's Pictures known folder.
#pragma once

#include <filesystem>

// Made when missing. Throws ScreenshotError with the line to show.
std::filesystem::path screenshot_folder();
