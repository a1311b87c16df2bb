// SPDX-License-Identifier: GPL-2.0-or-later
// The screenshots' folder: the pictures folder as user-dirs.dirs names it, or ~/Pictures.
#include "host/window/pictures_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "host/png/screenshot.h"

namespace fs = std::filesystem;

namespace {

class PicturesFolder : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("starscroll-pictures-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "home/.config");
        variables_["HOME"] = (root_ / "home").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    EnvironmentLookup environment() const {
        return [this](const char* name) -> const char* {
            const auto found = variables_.find(name);
            return found == variables_.end() ? nullptr : found->second.c_str();
        };
    }
    void write_dirs(const fs::path& config, const std::string& text) const {
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs") << text;
    }

    fs::path root_;
    std::map<std::string, std::string> variables_;
};

TEST_F(PicturesFolder, ReadsTheDesktopsNameForIt) {
    const fs::path home = root_ / "home";
    struct Case {
        const char* dirs;  // user-dirs.dirs in ~/.config, or nullptr for none
        fs::path expected;
    };
    const Case cases[] = {
        {nullptr, home / "Pictures"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home / "Pictures"},
        // As xdg-user-dirs-update writes it, translated.
        {"# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         home / "Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
        {"  XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\" pictures\"\n", home / "My \"best\" pictures"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", home},
        // The last assignment counts, as when a shell sources the file.
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", home / "b"},
        // Neither absolute nor under $HOME, or not closed: ignored.
        {"XDG_PICTURES_DIR=\"Pictures\"\n", home / "Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/open\n", home / "Pictures"},
        {"#XDG_PICTURES_DIR=\"/srv/shots\"\n", home / "Pictures"},
    };
    for (const Case& c : cases) {
        fs::remove(home / ".config/user-dirs.dirs");
        if (c.dirs != nullptr) {
            write_dirs(home / ".config", c.dirs);
        }
        EXPECT_EQ(user_pictures_folder(environment()), c.expected)
            << (c.dirs != nullptr ? c.dirs : "no file");
    }
    // XDG_CONFIG_HOME moves the file.
    write_dirs(root_ / "config", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");
    variables_["XDG_CONFIG_HOME"] = (root_ / "config").string();
    EXPECT_EQ(user_pictures_folder(environment()), home / "Elsewhere");
}

// Only a regular file is read, and only its start: a FIFO nobody writes, a device without end
// or a line without end must not hold the window's thread, whose keys wait meanwhile.
TEST_F(PicturesFolder, TakesNoSettingFromAnythingButTheStartOfARegularFile) {
    const fs::path home = root_ / "home";
    const fs::path dirs = home / ".config/user-dirs.dirs";
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    EXPECT_EQ(user_pictures_folder(environment()), home / "Pictures");
    fs::remove(dirs);
    fs::create_symlink("/dev/zero", dirs);
    EXPECT_EQ(user_pictures_folder(environment()), home / "Pictures");
    fs::remove(dirs);
    const std::string far_away(std::size_t{1} << 20, ' ');
    write_dirs(home / ".config", far_away + "XDG_PICTURES_DIR=\"$HOME/Far\"\n");
    EXPECT_EQ(user_pictures_folder(environment()), home / "Pictures");
    write_dirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/Near\"\n" + far_away);
    EXPECT_EQ(user_pictures_folder(environment()), home / "Near");
}

TEST_F(PicturesFolder, IsMadeWhenMissingAndAFailureIsOneLine) {
    const fs::path home = root_ / "home";
    write_dirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/new/Pictures\"\n");
    EXPECT_EQ(screenshot_folder(environment()), home / "new/Pictures/starscroll");
    EXPECT_TRUE(fs::is_directory(home / "new/Pictures/starscroll"));
    EXPECT_EQ(
        with_home_as_tilde(home / "new/Pictures/starscroll/starscroll-0001.png", environment()),
        "~/new/Pictures/starscroll/starscroll-0001.png");
    EXPECT_EQ(with_home_as_tilde("/srv/x.png", environment()), "/srv/x.png");

    // A file where the folder must go.
    std::ofstream(home / "blocked") << "";
    write_dirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/blocked\"\n");
    try {
        screenshot_folder(environment());
        ADD_FAILURE() << "no error";
    } catch (const ScreenshotError& error) {
        const std::string line = error.what();
        EXPECT_NE(line.find((home / "blocked/starscroll").string()), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

}  // namespace
