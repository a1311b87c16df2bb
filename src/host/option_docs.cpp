// SPDX-License-Identifier: GPL-2.0-or-later
// A tool of the build, not installed: writes the manual page and the bash completion from their
// templates in data/, with the OPTIONS, KEYS, EXIT STATUS and ENVIRONMENT sections and the
// completion's option lists made from the program's tables, so they say what --help says.
//   option_docs man|completion TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/option_table.h"

namespace {

// Text as roff shows it literally: its hyphens are minus signs, as options are typed.
std::string roff_literal(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return escaped;
}

// The option's heading line in the page: its name bold, its value italic or its words bold.
std::string man_heading(const OptionSpec& option) {
    const std::string name = roff_literal(option.name);
    switch (option.kind) {
        case ValueKind::none:
            if (!option.short_name.empty()) {
                return ".BR " + roff_literal(option.short_name) + " \", \" " + name;
            }
            return ".B " + name;
        case ValueKind::optional_choice:
            return ".BR " + name + " [ =" + roff_literal(value_text(option)) + " ]";
        case ValueKind::choice:
            if (option.value_name.empty()) {
                return ".BR " + name + " \" " + roff_literal(value_text(option)) + "\"";
            }
            break;
        case ValueKind::window_size:
            return ".BI " + name + " \" W\" x H";
        case ValueKind::count:
        case ValueKind::file_name:
        case ValueKind::window_id:
            break;
    }
    return ".BI " + name + " \" " + roff_literal(option.value_name) + "\"";
}

std::string man_options() {
    std::string page;
    for (const PresenterGroup& group : presenter_groups()) {
        page += ".SS " + std::string(group.man_title) + "\n";
        if (!group.man_intro.empty()) {
            page += std::string(group.man_intro) + "\n";
        }
        for (const OptionSpec& option : option_table()) {
            for (const Mention& mention : option.mentions) {
                if (mention.presenter == group.presenter) {
                    page += ".TP\n" + man_heading(option) + "\n" + std::string(mention.man) + "\n";
                }
            }
        }
    }
    return page;
}

// A paragraph's heading for names listed as --help lists them, "A, B": each bold, the commas
// not. Words that describe keys rather than name one stay as they are.
std::string man_names(std::string_view names) {
    if (names.find(' ') != std::string_view::npos && names.find(", ") == std::string_view::npos) {
        return roff_literal(names);
    }
    std::string heading;
    for (std::size_t at = 0; at != std::string_view::npos;) {
        const std::size_t comma = names.find(", ", at);
        const std::string_view name = names.substr(at, comma - at);
        heading += (heading.empty() ? "" : " \", \" ") + roff_literal(name);
        at = comma == std::string_view::npos ? comma : comma + 2;
    }
    return (names.find(", ") == std::string_view::npos ? ".B " : ".BR ") + heading;
}

std::string man_keys() {
    std::string page;
    for (const PresenterGroup& group : presenter_groups()) {
        std::string keys;
        for (const KeyText& key : key_table()) {
            if (key.presenter == group.presenter) {
                keys += std::string(keys.empty() ? ".TP 16\n" : ".TP\n") + man_names(key.keys) +
                        "\n" + std::string(key.man) + "\n";
            }
        }
        if (!keys.empty()) {
            page += ".SS In " + std::string(presenter_name(group.presenter)) + "\n" + keys;
        }
    }
    return page + ".PP\n" + std::string(stop_request_text()) + "\n";
}

std::string man_environment() {
    std::string page;
    for (const EnvironmentText& variables : environment_table()) {
        page += ".TP\n" + man_names(variables.names) + "\n" + std::string(variables.man) + "\n";
    }
    return page;
}

std::string man_exit_statuses() {
    std::string page;
    bool first = true;
    for (const ExitStatusText& status : exit_status_table()) {
        page += first ? ".TP 8\n" : ".TP\n";
        page += std::string(status.status) + "\n" + std::string(status.man) + "\n";
        first = false;
    }
    return page;
}

// The names of the options whose values are of `kinds`, as one case pattern: "--a | --b".
std::string pattern(std::initializer_list<ValueKind> kinds) {
    std::string names;
    for (const OptionSpec& option : option_table()) {
        for (const ValueKind kind : kinds) {
            if (option.kind == kind) {
                names += (names.empty() ? "" : " | ") + std::string(option.name);
            }
        }
    }
    return names;
}

std::string completion_choices() {
    std::string arms;
    for (const OptionSpec& option : option_table()) {
        if (option.kind != ValueKind::choice && option.kind != ValueKind::optional_choice) {
            continue;
        }
        std::string words;
        for (const Choice& choice : option.choices) {
            words += (words.empty() ? "" : " ") + std::string(choice.word);
        }
        arms += "        " + std::string(option.name) + ") values=\"" + words + "\" ;;\n";
    }
    return arms;
}

// Every name, wrapped to stay within 100 columns where the template puts them: after 46
// columns, and below at 16.
std::string completion_names() {
    std::string names;
    std::size_t column = 46;
    for (const OptionSpec& option : option_table()) {
        for (const std::string_view name : {option.short_name, option.name}) {
            if (name.empty()) {
                continue;
            }
            if (column + name.size() + 1 > 96) {
                names += "\n                ";
                column = 16;
            } else if (!names.empty()) {
                names += " ";
                ++column;
            }
            names += name;
            column += name.size();
        }
    }
    return names;
}

struct Placeholder {
    std::string_view token;
    std::string text;
};

// The template with each token replaced; "" and `problem` set when a token is missing or has
// nothing to stand for.
std::string filled(std::string text, const std::vector<Placeholder>& placeholders,
                   std::string& problem) {
    for (const Placeholder& placeholder : placeholders) {
        const std::size_t at = text.find(placeholder.token);
        if (at == std::string::npos || placeholder.text.empty()) {
            problem = "the template " +
                      std::string(at == std::string::npos ? "lacks " : "has nothing for ") +
                      std::string(placeholder.token);
            return "";
        }
        text.replace(at, placeholder.token.size(), placeholder.text);
    }
    return text;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "option_docs: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return fail("usage: option_docs man|completion TEMPLATE OUTPUT");
    }
    const std::string_view what = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        return fail(std::string("cannot read ") + argv[2]);
    }
    const std::string form{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Placeholder> placeholders;
    if (what == "man") {
        // Whole lines in the template, so the sections keep roff's one request a line.
        placeholders = {{"@OPTIONS@\n", man_options()},
                        {"@KEYS@\n", man_keys()},
                        {"@EXIT_STATUS@\n", man_exit_statuses()},
                        {"@ENVIRONMENT@\n", man_environment()}};
    } else if (what == "completion") {
        placeholders = {
            {"@EQUALS_ONLY@", pattern({ValueKind::optional_choice})},
            {"@FILE_NAMES@", pattern({ValueKind::file_name})},
            {"@FREE_VALUES@",
             pattern({ValueKind::count, ValueKind::window_size, ValueKind::window_id})},
            {"@CHOICES@\n", completion_choices()},
            {"@NAMES@", completion_names()},
        };
    } else {
        return fail("what to write is man or completion, not '" + std::string(what) + "'");
    }
    std::string problem;
    const std::string text = filled(form, placeholders, problem);
    if (!problem.empty()) {
        return fail(std::string(argv[2]) + ": " + problem);
    }
    // Whole or not at all, so a failed run leaves no page that looks made.
    const std::string output = argv[3];
    const std::string part = output + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out || std::rename(part.c_str(), output.c_str()) != 0) {
        std::remove(part.c_str());
        return fail("cannot write " + output);
    }
    return 0;
}
