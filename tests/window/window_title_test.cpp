// SPDX-License-Identifier: GPL-2.0-or-later
// The window's title as a desktop reads it: _NET_WM_NAME in UTF-8 and WM_NAME in Latin-1,
// under a window manager of the extended hints (openbox) on a virtual X server.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/window/x11.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "support/xvfb.h"

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using test_support::Child;
using test_support::tool_on_path;
using test_support::Xvfb;

TEST(Latin1Title, KeepsWhatLatin1HasAndMarksTheRest) {
    const struct {
        std::string_view utf8;
        std::string latin1;
        std::string ascii;
    } cases[] = {
        {"starscroll", "starscroll", "starscroll"},
        {"starscroll \u2014 crt look", "starscroll - crt look", "starscroll - crt look"},
        {"~/Im\u00e1genes", "~/Im\xe1genes", "~/Im?genes"},
        {"\u5199\u771f/\U0001F31F", "\?\?/?", "\?\?/?"},  // beyond Latin-1, one mark a character
        {"\u00ff\u0100", "\xff?", "??"},                  // the last of Latin-1, the first beyond
        {"a\u0085b", "a?b", "a?b"},                       // a C1 control is no text
        // Bytes that are not UTF-8: a lone continuation, a cut sequence, an overlong '/',
        // a surrogate, past U+10FFFF. Each byte is one mark.
        {"\x80x", "?x", "?x"},
        {"x\xe2\x80", "x??", "x??"},
        {"\xc0\xaf", "??", "??"},
        {"\xed\xa0\x80", "???", "???"},
        {"\xf4\x90\x80\x80", "????", "????"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(latin1_title(c.utf8), c.latin1) << c.utf8;
        EXPECT_EQ(latin1_title(c.utf8, 0x7F), c.ascii) << c.utf8;
    }
}

// A text property as the X server holds it.
struct TextProperty {
    std::string type;
    std::string bytes;
    bool operator==(const TextProperty&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TextProperty& property) {
    return out << property.type << " \"" << property.bytes << '"';
}

class XConnection {
  public:
    explicit XConnection(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    bool ok() const { return display_ != nullptr; }

    std::optional<TextProperty> property(Window window, const char* name) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 4096, False,
                               AnyPropertyType, &type, &format, &count, &left, &data);
        std::optional<TextProperty> found;
        if (status == Success && type != None && format == 8) {
            char* type_name = XGetAtomName(display_, type);
            found = TextProperty{type_name, std::string(reinterpret_cast<char*>(data), count)};
            XFree(type_name);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    bool has_window_manager() const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, DefaultRootWindow(display_),
                           XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &left, &data);
        if (data != nullptr) {
            XFree(data);
        }
        return type == XA_WINDOW && count == 1;
    }

  private:
    ::Display* display_;
};

// Both names of `window`, asked again until they are `wanted` or ten seconds have passed (a
// notice stays four seconds, so it is read while it shows); the last answer either way.
std::pair<std::optional<TextProperty>, std::optional<TextProperty>> names_when(
    const XConnection& x, Window window, const TextProperty& wanted_utf8) {
    std::optional<TextProperty> utf8;
    std::optional<TextProperty> latin1;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    do {
        utf8 = x.property(window, "_NET_WM_NAME");
        latin1 = x.property(window, "WM_NAME");
        if (utf8 == wanted_utf8) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < give_up);
    return {utf8, latin1};
}

TEST(WindowTitle, NoticesReachTheNamesADesktopShows) {
    for (const char* tool : {"openbox", "xdotool"}) {
        if (!tool_on_path(tool)) {
            GTEST_SKIP() << tool << " is not installed (Debian package " << tool << ")";
        }
    }
    const Xvfb server;
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    const XConnection x(server.display());
    ASSERT_TRUE(x.ok());
    // A home of the test's own, for the window manager's files and a pictures folder whose
    // name Latin-1 has in part.
    const fs::path home = test_support::fresh_test_folder("title-home");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/Im\u00e1genes \u5199\u771f\"\n";
    const std::map<std::string, std::string> env = {{"DISPLAY", server.display()},
                                                    {"HOME", home.string()}};
    const std::vector<std::string> not_there = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                                "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    Child window_manager({"openbox", "--sm-disable"}, env, not_there);
    for (int tries = 0; tries < 200 && !x.has_window_manager(); ++tries) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(x.has_window_manager()) << "openbox did not start";

    Child intro({STARSCROLL_BINARY}, env, not_there);
    Child search({"xdotool", "search", "--sync", "--onlyvisible", "--classname", "^starscroll$"},
                 env);
    const auto found = search.wait(20s);
    ASSERT_TRUE(found && found->status == 0) << "no window appeared";
    const Window window = std::stoul(found->out);
    const auto type = [&](const std::string& keys) {
        Child typing({"sh", "-c",
                      "xdotool windowactivate --sync " + std::to_string(window) +
                          " windowfocus --sync " + std::to_string(window) + " key " + keys},
                     env);
        ASSERT_TRUE(typing.wait());
    };

    const auto plain = names_when(x, window, {"UTF8_STRING", "starscroll"});
    EXPECT_EQ(plain.first, (TextProperty{"UTF8_STRING", "starscroll"}));
    EXPECT_EQ(plain.second, (TextProperty{"STRING", "starscroll"}));

    type("F6");
    const TextProperty look = {"UTF8_STRING", "starscroll \u2014 crt look"};
    const auto after_look = names_when(x, window, look);
    EXPECT_EQ(after_look.first, look);
    EXPECT_EQ(after_look.second, (TextProperty{"STRING", "starscroll - crt look"}));

    type("ctrl+F5");
    const TextProperty saved = {
        "UTF8_STRING",
        "starscroll \u2014 saved as ~/Im\u00e1genes \u5199\u771f/starscroll/starscroll-0001.png"};
    const auto after_screenshot = names_when(x, window, saved);
    EXPECT_EQ(after_screenshot.first, saved);
    EXPECT_EQ(
        after_screenshot.second,
        (TextProperty{"STRING",
                      "starscroll - saved as ~/Im\xe1genes \?\?/starscroll/starscroll-0001.png"}));

    intro.signal(SIGTERM);  // a stop request: the fade, the credit, status 0
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    fs::remove_all(home);
}

}  // namespace
