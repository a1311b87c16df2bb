// SPDX-License-Identifier: GPL-2.0-or-later
// Parsing the command line by the table of options ("--name value" or "--name=value"), and the
// text of --help made from the same table.
#include "host/options.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/option_table.h"

namespace {

// What --help says before the options, and at its end.
constexpr std::string_view help_opening =
    "Usage: starscroll [OPTION]...\n"
    "Play the intro: 250 stars fly out of the depth while a message scrolls through a\n"
    "band; Esc fades it out and the credit is printed. With no option the intro plays\n"
    "in a window, or in the terminal when there is no display.\n";
constexpr std::string_view help_closing = "Full documentation: man 6 starscroll\n";

// GNU's layout: the option from column 6 (2 with a short name), its text from column 26, or
// from the next line when the option is wider.
constexpr std::size_t help_text_column = 26;
// The exit statuses' texts start at column 9, the environment's at 28 (after the widest pair
// of names that fits beside them).
constexpr std::size_t status_text_column = 9;
constexpr std::size_t environment_text_column = 28;

// `lines` at `column`, the first after `head` (on a line of its own when too wide).
std::string indented(std::string head, std::string_view lines, std::size_t column) {
    if (head.size() + 1 > column) {
        head += "\n";
        head.append(column, ' ');
    } else {
        head.append(column - head.size(), ' ');
    }
    for (const char c : lines) {
        head += c;
        if (c == '\n') {
            head.append(column, ' ');
        }
    }
    return head + "\n";
}

std::string help_head(const OptionSpec& option) {
    std::string head =
        option.short_name.empty() ? "      " : "  " + std::string(option.short_name) + ", ";
    head += option.name;
    if (option.kind == ValueKind::optional_choice) {
        head += "[=" + value_text(option) + "]";
    } else if (option.takes_value()) {
        head += " " + value_text(option);
    }
    return head;
}

std::string make_usage_text() {
    std::string text(help_opening);
    for (const PresenterGroup& group : presenter_groups()) {
        text += "\n" + std::string(group.help_heading) + "\n";
        for (const OptionSpec& option : option_table()) {
            for (const Mention& mention : option.mentions) {
                if (mention.presenter == group.presenter) {
                    text += indented(help_head(option), mention.help, help_text_column);
                }
            }
        }
    }
    text += "\n";
    for (const PresenterGroup& group : presenter_groups()) {
        std::string keys;
        for (const KeyText& key : key_table()) {
            if (key.presenter == group.presenter) {
                keys += indented("  " + std::string(key.keys), key.help, help_text_column);
            }
        }
        if (!keys.empty()) {
            text += "Keys in " + std::string(presenter_name(group.presenter)) + ":\n" + keys;
        }
    }
    text += std::string(stop_request_text()) + "\n\nExit status:\n";
    for (const ExitStatusText& status : exit_status_table()) {
        text += indented("  " + std::string(status.status), status.help, status_text_column);
    }
    text += "\nEnvironment:\n";
    for (const EnvironmentText& variables : environment_table()) {
        text +=
            indented("  " + std::string(variables.names), variables.help, environment_text_column);
    }
    return text + "\n" + std::string(help_closing);
}

std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t max,
                                         std::uint64_t min = 1) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// "WxH", each a whole number of pixels from the window's smallest size up.
std::optional<WindowSize> parse_window_size(std::string_view text) {
    const std::size_t by = text.find('x');
    if (by == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = parse_count(text.substr(0, by), max_window_side);
    const auto height = parse_count(text.substr(by + 1), max_window_side);
    if (!width || !height || *width < min_window_width || *height < min_window_height) {
        return std::nullopt;
    }
    return WindowSize{static_cast<int>(*width), static_cast<int>(*height)};
}

// "a, b or c"
std::string listed(std::span<const Choice> choices) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ");
        text += choices[i].word;
    }
    return text;
}

// Checks `text` as the option's kind asks and puts what it means in `value`; returns the one
// line that says what is wrong, or "".
std::string read_value(const OptionSpec& option, std::string_view text, OptionValue& value) {
    const std::string name(option.name);
    const std::string quoted = "'" + std::string(text) + "'";
    switch (option.kind) {
        case ValueKind::none:
            break;
        case ValueKind::count:
            if (const auto count = parse_count(text, option.max, option.min)) {
                value.count = *count;
                return "";
            }
            return name + " needs a whole number from " + std::to_string(option.min) + " to " +
                   std::to_string(option.max) + ", not " + quoted;
        case ValueKind::file_name:
            if (text.empty()) {
                return name + " needs a file name, e.g. " + std::string(option.example);
            }
            value.text = text;
            return "";
        case ValueKind::window_size:
            if (const auto size = parse_window_size(text)) {
                value.size = *size;
                return "";
            }
            return name + " is WIDTHxHEIGHT in pixels, from " + std::to_string(min_window_width) +
                   "x" + std::to_string(min_window_height) + " to " +
                   std::to_string(max_window_side) + "x" + std::to_string(max_window_side) +
                   ", not " + quoted;
        case ValueKind::window_id:
            if (const auto id = parse_window_id(text)) {
                value.window_id = *id;
                return "";
            }
            return name + " is an X window's id, as 0x1a00007 or in decimal, not " + quoted;
        case ValueKind::choice:
        case ValueKind::optional_choice:
            for (const Choice& choice : option.choices) {
                if (choice.word == text) {
                    value.choice = choice.value;
                    return "";
                }
            }
            return name + " is " + listed(option.choices) + ", not " + quoted;
    }
    return "";
}

const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& option : option_table()) {
        if (option.name == name || (!option.short_name.empty() && option.short_name == name)) {
            return &option;
        }
    }
    return nullptr;
}

// The one rule for options that do not apply: an option documented under one presenter (or
// two) is refused, whatever it is, when the command line picks another.
std::string check_combination(const Options& o, std::span<const OptionSpec* const> given) {
    const bool terminal_given =
        std::any_of(given.begin(), given.end(),
                    [](const OptionSpec* option) { return option->name == "--terminal"; });
    if (o.record && terminal_given) {
        return "--record and --terminal cannot be combined";
    }
    // Another program's window has the size and the place that program gives it.
    for (const OptionSpec* option : given) {
        if ((o.window_id || o.root) && !o.record && !o.terminal &&
            (option->name == "--fullscreen" || option->name == "--geometry")) {
            return std::string(option->name) + " does not apply to another program's window (" +
                   (o.window_id ? "--window-id" : "--root") + ")";
        }
    }
    // The window is the default; the terminal may still stand in for it when there is no
    // display, but what the command line asked for is the window.
    const PresenterKind chosen = o.record     ? PresenterKind::recorder
                                 : o.terminal ? PresenterKind::terminal
                                              : PresenterKind::window;
    for (const OptionSpec* option : given) {
        if (option->belongs_to(chosen)) {
            continue;
        }
        std::string error = std::string(option->name) + " applies to ";
        // Named in one order whatever the order of the groups: the window first.
        bool first = true;
        for (const PresenterKind owner :
             {PresenterKind::window, PresenterKind::terminal, PresenterKind::recorder}) {
            if (option->belongs_to(owner)) {
                error += (first ? "" : " and ") + std::string(presenter_name(owner));
                first = false;
            }
        }
        if (chosen == PresenterKind::window) {
            return error + "; add --record";
        }
        return error + ", not to " +
               (chosen == PresenterKind::recorder ? "--record" : "--terminal");
    }
    return "";
}

}  // namespace

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    unsigned base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const unsigned digit = c >= '0' && c <= '9'                 ? unsigned(c - '0')
                               : base == 16 && c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                               : base == 16 && c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                                    : base;
        if (digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    constexpr std::uint64_t largest_id = 0x1FFFFFFF;
    if (value == 0 || value > largest_id) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

const std::string& usage_text() {
    static const std::string text = make_usage_text();
    return text;
}

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    std::vector<const OptionSpec*> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> inline_value;
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != std::string_view::npos) {
            inline_value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const OptionSpec* option = find_option(name);
        if (option == nullptr) {
            parsed.error = "unknown option '" + std::string(arguments[i]) + "'";
            return parsed;
        }
        OptionValue value;
        if (option->kind == ValueKind::none) {
            if (inline_value) {
                parsed.error = "option " + std::string(name) + " takes no value";
                return parsed;
            }
        } else if (option->kind == ValueKind::optional_choice && !inline_value) {
            value.choice = option->choices.front().value;
        } else {
            if (!inline_value && i + 1 >= arguments.size()) {
                parsed.error = "option " + std::string(name) + " needs a value";
                return parsed;
            }
            const std::string_view text = inline_value ? *inline_value : arguments[++i];
            parsed.error = read_value(*option, text, value);
            if (!parsed.error.empty()) {
                return parsed;
            }
        }
        option->set(parsed.options, value);
        given.push_back(option);
    }
    parsed.error = check_combination(parsed.options, given);
    return parsed;
}
