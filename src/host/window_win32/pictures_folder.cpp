// SPDX-License-Identifier: GPL-2.0-or-later
// The Pictures known folder, wherever the user or the administrator moved it.
#include "host/window_win32/pictures_folder.h"

// windows.h first: the others need what it defines.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "host/png/screenshot.h"
#include "host/program_name.h"

std::filesystem::path screenshot_folder() {
    wchar_t* pictures = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &pictures) != S_OK) {
        CoTaskMemFree(pictures);
        throw ScreenshotError("cannot save a screenshot: Windows names no Pictures folder");
    }
    std::filesystem::path folder = std::filesystem::path(pictures) / PROGRAM_NAME;
    CoTaskMemFree(pictures);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw ScreenshotError("cannot save a screenshot: cannot make the folder " +
                              folder.string() + ": " + error.message());
    }
    return folder;
}
