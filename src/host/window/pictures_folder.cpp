// SPDX-License-Identifier: GPL-2.0-or-later
// Reading user-dirs.dirs: shell assignments of double-quoted values, each an absolute path or one
// starting with $HOME; the last assignment counts, as when a shell sources the file.
#include "host/window/pictures_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "host/files/small_file.h"
#include "host/png/screenshot.h"
#include "host/program_name.h"

namespace fs = std::filesystem;

namespace {

constexpr char program_folder[] = PROGRAM_NAME;

// HOME counts only when it is absolute; unset, empty or relative, it gives way to the password
// entry of the real user id, held to the same test. Callers can therefore build on the result as
// an absolute path.
std::optional<fs::path> home_folder(const EnvironmentLookup& environment) {
    if (const char* home = environment("HOME"); home != nullptr && home[0] == '/') {
        return fs::path(home);
    }
    if (const passwd* user = ::getpwuid(::getuid());
        user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
        return fs::path(user->pw_dir);
    }
    return std::nullopt;
}

// The value of one line `XDG_PICTURES_DIR="..."`, with $HOME put in; nothing for another line or
// a value that is neither absolute nor under $HOME.
std::optional<fs::path> pictures_assignment(std::string_view line, const fs::path& home) {
    constexpr std::string_view name = "XDG_PICTURES_DIR=\"";
    // On a blank line the search gives npos, which min() turns into the line's length: the line
    // becomes empty and fails the prefix test below.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with(name)) {
        return std::nullopt;
    }
    line.remove_prefix(name.size());
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value: `a\"b"` reads as `a"b`.
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value += line[i];
        }
    }
    // Without its closing quote a value is dropped whole; text after the quote is ignored.
    if (!closed) {
        return std::nullopt;
    }
    constexpr std::string_view home_variable = "$HOME";
    if (value == home_variable) {
        return home;
    }
    if (value.starts_with("$HOME/")) {
        // The + 1 skips the slash too, since appending a path that starts with one would replace
        // `home`. With /home/u, `$HOME/Pics` becomes /home/u/Pics.
        return home / value.substr(home_variable.size() + 1);
    }
    if (value.starts_with('/')) {
        return fs::path(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> user_pictures_folder(const EnvironmentLookup& environment) {
    const std::optional<fs::path> home = home_folder(environment);
    if (!home) {
        return std::nullopt;
    }
    const char* config_home = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as if it were unset.
    const fs::path config =
        config_home != nullptr && config_home[0] == '/' ? fs::path(config_home) : *home / ".config";
    std::optional<fs::path> pictures;
    // Read on the window's thread, so a FIFO or a device in its place must not hold the window.
    const std::string dirs = read_small_file(config / "user-dirs.dirs").value_or("");
    for (std::string_view rest = dirs; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        // A line that yields nothing leaves the earlier assignment standing.
        if (auto assigned = pictures_assignment(rest.substr(0, end), *home)) {
            pictures = std::move(assigned);
        }
        // Drops the line with its newline; the last line may have none, and remove_prefix() must
        // not go past the end.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return pictures ? pictures->lexically_normal() : *home / "Pictures";
}

fs::path screenshot_folder(const EnvironmentLookup& environment) {
    const std::optional<fs::path> pictures = user_pictures_folder(environment);
    if (!pictures) {
        throw ScreenshotError("cannot save a screenshot: no home folder (HOME is not set)");
    }
    fs::path folder = *pictures / program_folder;
    std::error_code failure;
    // A folder that already exists is no failure. The error_code form lets a real one be reported
    // as a ScreenshotError.
    fs::create_directories(folder, failure);
    if (failure) {
        throw ScreenshotError("cannot save a screenshot: cannot make the folder " +
                              folder.string() + ": " + failure.message());
    }
    return folder;
}

std::string with_home_as_tilde(const fs::path& path, const EnvironmentLookup& environment) {
    const std::optional<fs::path> home = home_folder(environment);
    if (home) {
        const fs::path inside = path.lexically_relative(*home);
        // Compared by path components, not characters: with home /home/u, /home/u2/a gives ../u2/a
        // and stays as it is, while /home/u/a becomes ~/a. The empty test must come first, as
        // begin() is dereferenced after it.
        if (!inside.empty() && *inside.begin() != "..") {
            return inside == "." ? "~" : "~/" + inside.string();
        }
    }
    return path.string();
}
