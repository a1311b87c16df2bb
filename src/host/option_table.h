// SPDX-License-Identifier: GPL-2.0-or-later
// The command line stated once: every option, its values, the presenter it belongs to and its
// text in --help and the manual page, the keys, the exit statuses and the environment. The parser
// walks this table, --help is made from it, and so are the manual page's OPTIONS, KEYS, EXIT
// STATUS and ENVIRONMENT and the bash completion (by option_docs, in the build).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/options.h"

// Where an option belongs, in the order --help and the manual page list them. `any` applies to
// every presenter; `none` marks an unused place in OptionSpec::mentions. (Not `Presenter`, the
// emulated PC's interface: one program holds one type of a name, as an LTO build checks.)
enum class PresenterKind : std::uint8_t { none, recorder, window, terminal, any };

enum class ValueKind : std::uint8_t {
    none,             // a flag: --quiet
    count,            // a whole number from OptionSpec::min to max: --frames N
    file_name,        // any text but the empty one: --record FILE
    window_size,      // WxH within the window's limits: --geometry 1280x960
    choice,           // one of OptionSpec::choices: --look crt
    optional_choice,  // the same, only as --name=value; left out, the first choice
    window_id,        // an X window's id: --window-id 0x1a00007
};

struct Choice {
    std::string_view word;
    int value;  // the enumerator the setter stores
};

// What the parser made of an option's value, for its setter.
struct OptionValue {
    std::uint64_t count = 0;
    WindowSize size;
    std::string_view text;
    int choice = 0;
    std::uint32_t window_id = 0;
};

using OptionSetter = void (*)(Options&, const OptionValue&);

// An option's text in one presenter's group. `help` holds its lines for --help, the first
// beside the option and the others below it, each at most 54 columns; `man` is the manual
// page's roff for the option's paragraph.
struct Mention {
    PresenterKind presenter = PresenterKind::none;
    std::string_view help;
    std::string_view man;
};

struct OptionSpec {
    std::string_view name = {};        // "--frames"
    std::string_view short_name = {};  // "-h", or empty
    ValueKind kind = ValueKind::none;
    std::string_view value_name = {};  // as the help writes the value; choices: "a|b" when empty
    std::span<const Choice> choices = {};
    std::uint64_t min = 1;          // count: the smallest value
    std::uint64_t max = 0;          // count: the largest value
    std::string_view example = {};  // file_name: what the message for an empty one offers
    OptionSetter set = nullptr;
    // The groups it is documented in, which are the presenters it applies to (one or two).
    Mention mentions[2] = {};

    bool belongs_to(PresenterKind presenter) const;
    bool takes_value() const { return kind != ValueKind::none; }
};

// A group's heading in --help, and its .SS title and first paragraph in the manual page.
struct PresenterGroup {
    PresenterKind presenter;
    std::string_view help_heading;
    std::string_view man_title;
    std::string_view man_intro;  // empty when none
};

// An exit status: its number (or rule) as written, and the lines of --help and the page.
struct ExitStatusText {
    std::string_view status;
    std::string_view help;  // lines of at most 71 columns
    std::string_view man;
};

// A key of a live presenter: its names as --help writes them ("Alt+Enter, F11"; words with a
// space, "any other key", describe keys rather than name one), its lines for --help (each at most
// 54 columns) and the manual page's roff for its paragraph.
struct KeyText {
    PresenterKind presenter;  // the window or the terminal
    std::string_view keys;
    std::string_view help;
    std::string_view man;
};

// Environment variables read together: their names as --help writes them ("TMUX, STY"), its
// lines (each at most 52 columns) and the manual page's roff.
struct EnvironmentText {
    std::string_view names;
    std::string_view help;
    std::string_view man;
};

std::span<const OptionSpec> option_table();
std::span<const PresenterGroup> presenter_groups();
std::span<const ExitStatusText> exit_status_table();
// In the order of --help and the manual page, each presenter's keys together.
std::span<const KeyText> key_table();
// What else stops a live run, said after the keys, in --help and the page alike.
std::string_view stop_request_text();
std::span<const EnvironmentText> environment_table();

// "the window", "the terminal", "recordings": as the refusals name them.
std::string_view presenter_name(PresenterKind presenter);
// "a|b|c", or the value name the table gives.
std::string value_text(const OptionSpec& option);
