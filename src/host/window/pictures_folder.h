// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's screenshots go: a folder of the program's own in the user's pictures
// folder, as the desktop names it (xdg-user-dirs' XDG_PICTURES_DIR), else ~/Pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Reads an environment variable: nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs in $XDG_CONFIG_HOME (or
// ~/.config), else ~/Pictures; nothing when there is no home folder to start from.
std::optional<std::filesystem::path> user_pictures_folder(const EnvironmentLookup& environment);

// The screenshots' folder inside it, made (with the pictures folder) when missing. Throws
// ScreenshotError with the line to show.
std::filesystem::path screenshot_folder(const EnvironmentLookup& environment);

// `path` with the home folder written as ~, for a title.
std::string with_home_as_tilde(const std::filesystem::path& path,
                               const EnvironmentLookup& environment);
