// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: what is accepted and what is refused with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/option_table.h"
#include "host/options.h"
#include "host/report.h"

namespace {

// Lets a test write a command line as a braced list. The views point at string literals, which
// live as long as the program, so nothing in the result can dangle once the vector is gone.
ParsedOptions parse(std::vector<std::string_view> arguments) {
    return parse_options(arguments);
}

// A value may be the next argument or follow an equals sign, and the options may come in either
// order.
TEST(Options, AcceptsBothSpellingsOfValues) {
    const ParsedOptions a = parse({"--record", "out/f%05d.png", "--frames", "800"});
    // Stops here on a refusal, so the values below are read only from an accepted line.
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.options.record, "out/f%05d.png");
    EXPECT_EQ(a.options.loop_frames, 800u);
    const ParsedOptions b = parse({"--frames=1", "--record=x%d.png"});
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.options.loop_frames, 1u);
    EXPECT_EQ(b.options.record, "x%d.png");
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_FALSE(parse({}).options.record);
}

TEST(Options, RefusesBadInputWithOneLine) {
    // Each inner list is one command line. The numbers sit just outside the limits: 0 and
    // 1000000001 frames, a width of 319 or 16385, a height of 199. 99999999999 does not even fit
    // 32 bits. Signs, trailing letters, window offsets and a capital X are refused as well, and
    // the last lists fail on how options are combined.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--bogus"},
        {"-x"},
        {"record"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames=-5"},
        {"--frames=abc"},
        {"--frames=12x"},
        {"--frames="},
        {"--frames", "1000000001"},
        {"--frames=99999999999"},
        {"--record"},
        {"--record="},
        {"--help=yes"},
        {"--integer-scale=square"},
        {"--integer-scale="},
        {"--geometry", "1280"},
        {"--geometry", "1280x"},
        {"--geometry", "x960"},
        {"--geometry", "319x240"},
        {"--geometry", "640x199"},
        {"--geometry", "16385x1000"},
        {"--geometry", "640x480+0+0"},
        {"--geometry", "-640x480"},
        {"--geometry", "640X480"},
        {"--geometry", "--record", "a.gif"},
        {"--record", "a.gif", "--geometry", "640x480"},
        {"--terminal", "--geometry=640x480"},
    };
    // The first argument labels a failure, so no list above may be empty.
    for (const auto& arguments : bad) {
        const ParsedOptions parsed = parse(arguments);
        EXPECT_FALSE(parsed.error.empty()) << arguments[0];
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
    // The largest count accepted; with 1000000001 refused above, it pins the limit from both
    // sides.
    EXPECT_EQ(parse({"--frames", "1000000000"}).error, "");
}

// Every option that belongs to one presenter, given to each other one, is refused with the
// same kind of line; with its own presenter it is accepted.
TEST(Options, RefusesEveryOptionThatDoesNotApplyToThePresenter) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string error;
    };
    // The order of the options must not matter, so some lists name the presenter last.
    // --terminal-mode alone already selects the terminal, which is why --integer-scale is refused
    // there without --terminal being given. With no presenter named the window is used, and a
    // recording option is then answered with a hint to add --record.
    const std::vector<Case> cases = {
        {{"--record", "a.gif", "--fullscreen"},
         "--fullscreen applies to the window, not to --record"},
        {{"--record", "a.gif", "--vsync", "off"}, "--vsync applies to the window, not to --record"},
        {{"--record=a.gif", "--integer-scale"},
         "--integer-scale applies to the window, not to --record"},
        {{"--aspect=square", "--record", "a.gif"},
         "--aspect applies to the window, not to --record"},
        {{"--record", "a.gif", "--terminal-mode", "sixel"},
         "--terminal-mode applies to the terminal, not to --record"},
        {{"--record", "a.gif", "--terminal"}, "--record and --terminal cannot be combined"},
        {{"--terminal", "--fullscreen"}, "--fullscreen applies to the window, not to --terminal"},
        {{"--terminal", "--vsync=on"}, "--vsync applies to the window, not to --terminal"},
        {{"--integer-scale", "--terminal-mode=symbols"},
         "--integer-scale applies to the window, not to --terminal"},
        {{"--terminal", "--aspect", "4:3"}, "--aspect applies to the window, not to --terminal"},
        {{"--terminal", "--quiet"}, "--quiet applies to recordings, not to --terminal"},
        {{"--terminal", "--scale", "2"}, "--scale applies to recordings, not to --terminal"},
        {{"--quiet"}, "--quiet applies to recordings; add --record"},
        {{"--scale=3", "--fullscreen"}, "--scale applies to recordings; add --record"},
        {{"--record", "a.gif", "--geometry", "800x600"},
         "--geometry applies to the window, not to --record"},
        {{"--terminal", "--integer-scale=both"},
         "--integer-scale applies to the window, not to --terminal"},
        {{"--terminal", "--look", "crt"},
         "--look applies to the window and recordings, not to --terminal"},
        {{"--look", "blurry"}, "--look is sharp or crt, not 'blurry'"},
    };
    for (const Case& c : cases) {
        // Compares the whole message, so any change to its wording has to be made in the table
        // too.
        EXPECT_EQ(parse(c.arguments).error, c.error) << c.arguments[0];
    }
    // --frames goes with all three presenters and --look with the window and recordings. The bare
    // --integer-scale is followed by another option on purpose: it must not swallow --aspect.
    const std::vector<std::vector<std::string_view>> fitting = {
        {"--record", "a.gif", "--quiet", "--scale", "2", "--frames", "9"},
        {"--fullscreen", "--vsync", "off", "--integer-scale", "--aspect", "square", "--frames=9",
         "--geometry", "800x600"},
        {"--terminal-mode", "kitty", "--frames", "9"},
        {"--look=crt", "--fullscreen"},
        {"--record", "a.mp4", "--look", "crt"},
    };
    for (const auto& arguments : fitting) {
        EXPECT_EQ(parse(arguments).error, "") << arguments[0];
    }
}

TEST(Options, Look) {
    EXPECT_EQ(parse({}).options.look, Look::sharp);
    EXPECT_EQ(parse({"--look", "crt"}).options.look, Look::crt);
    // When an option is repeated the last one wins: crt, then sharp, leaves sharp.
    EXPECT_EQ(parse({"--look=crt", "--look=sharp"}).options.look, Look::sharp);
}

TEST(Options, IntegerScaleAndGeometry) {
    EXPECT_EQ(parse({}).options.integer_scale, IntegerScale::off);
    // Without a value the option means vertical, not both.
    EXPECT_EQ(parse({"--integer-scale"}).options.integer_scale, IntegerScale::vertical);
    EXPECT_EQ(parse({"--integer-scale=vertical"}).options.integer_scale, IntegerScale::vertical);
    EXPECT_EQ(parse({"--integer-scale=both"}).options.integer_scale, IntegerScale::both);
    // The value is never the next argument, which stays an option of its own.
    const ParsedOptions next = parse({"--integer-scale", "--fullscreen"});
    ASSERT_EQ(next.error, "");
    EXPECT_TRUE(next.options.fullscreen);
    // Since the value has to follow an equals sign, a separate "both" is a stray argument and the
    // line is refused.
    EXPECT_NE(parse({"--integer-scale", "both"}).error, "");

    // No size is filled in when none is given, so a caller can tell a chosen size from none.
    EXPECT_FALSE(parse({}).options.geometry);
    EXPECT_EQ(parse({"--geometry", "1280x960"}).options.geometry, (WindowSize{1280, 960}));
    // Both limits are inclusive: 320x200 and 16384x16384 pass, while 319x240 and 16385x1000 are
    // refused above.
    EXPECT_EQ(parse({"--geometry=320x200"}).options.geometry, (WindowSize{320, 200}));
    EXPECT_EQ(parse({"--geometry=16384x16384"}).options.geometry, (WindowSize{16384, 16384}));
    EXPECT_EQ(parse({"--geometry", "1x1"}).error,
              "--geometry is WIDTHxHEIGHT in pixels, from 320x200 to 16384x16384, not '1x1'");
}

// The arguments that pick the presenter an option belongs to, so that only the option is judged.
std::vector<std::string_view> presenter_for(const OptionSpec& option) {
    if (option.belongs_to(PresenterKind::window)) {
        return {};
    }
    if (option.belongs_to(PresenterKind::recorder)) {
        return {"--record", "a.png"};
    }
    return {"--terminal"};
}

// Each option of the table is in --help under every presenter it belongs to, its texts name each
// of its words, and each word is taken, both spellings, with the others named when one is wrong.
TEST(OptionTable, EveryOptionIsInTheHelpAndTakesItsWords) {
    const std::string& help = usage_text();
    for (const OptionSpec& option : option_table()) {
        const std::string name(option.name);
        const std::string head = option.short_name.empty()
                                     ? "\n      " + name
                                     : "\n  " + std::string(option.short_name) + ", " + name;
        std::size_t shown = 0;
        for (std::size_t at = help.find(head); at != std::string::npos;
             at = help.find(head, at + 1)) {
            const char after = help[at + head.size()];
            shown += after == ' ' || after == '[' || after == '\n' ? 1 : 0;  // not --name-more
        }
        const std::size_t mentions = option.mentions[1].presenter == PresenterKind::none ? 1 : 2;
        EXPECT_EQ(shown, mentions) << name;
        // A value named in words (--terminal-mode M) has its words in its texts.
        for (const Mention& mention : option.mentions) {
            if (mention.presenter == PresenterKind::none) {
                continue;
            }
            std::string man(mention.man);
            for (std::size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-")) {
                man.erase(at, 1);
            }
            for (const Choice& choice : option.choices) {
                const std::string named = value_text(option);
                EXPECT_NE((named + std::string(mention.help)).find(choice.word), std::string::npos)
                    << name << " " << choice.word;
                EXPECT_NE((named + man).find(choice.word), std::string::npos)
                    << name << " " << choice.word;
            }
        }
        for (const Choice& choice : option.choices) {
            const std::string inline_value = name + "=" + std::string(choice.word);
            std::vector<std::string_view> arguments = presenter_for(option);
            arguments.push_back(inline_value);
            EXPECT_EQ(parse(arguments).error, "") << inline_value;
            if (option.kind == ValueKind::choice) {
                arguments.back() = option.name;
                arguments.push_back(choice.word);
                EXPECT_EQ(parse(arguments).error, "") << name << " " << choice.word;
            }
        }
        if (!option.choices.empty()) {
            std::vector<std::string_view> arguments = presenter_for(option);
            const std::string wrong = name + "=blurry";
            arguments.push_back(wrong);
            const std::string error = parse(arguments).error;
            for (const Choice& choice : option.choices) {
                EXPECT_NE(error.find(choice.word), std::string::npos) << error;
            }
            EXPECT_TRUE(error.ends_with(", not 'blurry'")) << error;
        }
    }
}

TEST(Options, ChoicesSetWhatTheyName) {
    EXPECT_EQ(parse({"--terminal-mode", "half-blocks"}).options.terminal_mode,
              TerminalMode::half_blocks);
    EXPECT_TRUE(parse({"--terminal-mode=sixel"}).options.terminal);
    EXPECT_EQ(parse({"--aspect=square"}).options.aspect, PixelAspect::square);
    EXPECT_FALSE(parse({"--vsync=off"}).options.vsync);
    EXPECT_TRUE(parse({"--vsync=on"}).options.vsync);
    EXPECT_EQ(parse({"--record", "a.gif", "--scale", "16"}).options.scale, 16u);
}

// --help's exit statuses are the table's, each at its column; a stop request's status is 128 +
// the signal's number, which is 143 for SIGTERM, not 130.
TEST(OptionTable, ExitStatuses) {
    const std::string& help = usage_text();
    for (const ExitStatusText& status : exit_status_table()) {
        EXPECT_NE(help.find("\n  " + std::string(status.status) + " "), std::string::npos)
            << status.status;
    }
    EXPECT_EQ(help.find("130  ended at once by a second Ctrl+C or SIGTERM"), std::string::npos);
    EXPECT_NE(help.find("143 for SIGTERM"), std::string::npos);
}

// The entries below `heading` in `help`, up to the next line that is not indented: their names,
// two columns in, up to their text.
std::vector<std::string> help_entries(const std::string& help, const std::string& heading) {
    std::vector<std::string> entries;
    const std::size_t start = help.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return entries;
    }
    for (std::size_t at = start + heading.size() + 2; help.compare(at, 2, "  ") == 0;
         at = help.find('\n', at) + 1) {
        const std::string line = help.substr(at, help.find('\n', at) - at);
        if (line[2] != ' ') {
            entries.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
    }
    return entries;
}

// Every key stands in --help under its presenter's list, and every variable under the
// environment, in the table's order and with nothing besides; the keys belong to the live
// presenters, the only ones with a list.
TEST(OptionTable, KeysAndEnvironmentAreTheHelps) {
    const std::string& help = usage_text();
    std::vector<std::string> keys;  // "the window: Esc", as --help's lists give them
    for (const PresenterKind presenter : {PresenterKind::window, PresenterKind::terminal}) {
        const std::string heading = "Keys in " + std::string(presenter_name(presenter)) + ":";
        for (const std::string& entry : help_entries(help, heading)) {
            keys.push_back(std::string(presenter_name(presenter)) + ": " + entry);
        }
    }
    std::vector<std::string> table_keys;
    for (const KeyText& key : key_table()) {
        EXPECT_TRUE(key.presenter == PresenterKind::window ||
                    key.presenter == PresenterKind::terminal)
            << key.keys;
        table_keys.push_back(std::string(presenter_name(key.presenter)) + ": " +
                             std::string(key.keys));
    }
    EXPECT_EQ(keys, table_keys);
    EXPECT_NE(help.find("\n" + std::string(stop_request_text()) + "\n\nExit status:"),
              std::string::npos);

    std::vector<std::string> table_variables;
    for (const EnvironmentText& variables : environment_table()) {
        table_variables.emplace_back(variables.names);
    }
    EXPECT_EQ(help_entries(help, "Environment:"), table_variables);
}

// README's table of options, the one place outside the program that lists them, names exactly
// the table's options.
TEST(OptionTable, ReadmeListsEveryOptionAndNoOther) {
    std::ifstream readme(STARSCROLL_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "no README.md";
    std::set<std::string> listed;
    bool in_table = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| option |")) {
            in_table = true;
        } else if (in_table && !line.starts_with("|")) {
            break;
        } else if (in_table) {
            // Each option's name stands at the start of a code span: `--name ...` or `-h`.
            for (std::size_t at = line.find("`-"); at != std::string::npos;
                 at = line.find("`-", at + 1)) {
                const std::size_t end = line.find_first_of(" `=[", at + 1);
                listed.insert(line.substr(at + 1, end - at - 1));
            }
        }
    }
    std::set<std::string> table;
    for (const OptionSpec& option : option_table()) {
        table.insert(std::string(option.name));
        if (!option.short_name.empty()) {
            table.insert(std::string(option.short_name));
        }
    }
    EXPECT_EQ(listed, table);
}

}  // namespace

// What a user typed comes back in a message with every control spelled out, C1 ones (which
// terminals read as CSI and OSC) and bytes that are no UTF-8 included; other characters stay.
TEST(Visible, SpellsOutEveryControlAndKeepsCharacters) {
    // Newline, tab and escape get their short forms, other controls \x and two hex digits, one
    // group per byte. Some literals are split in two because a C++ hex escape takes every hex
    // digit that follows: "\x9b31m" in one piece would read 9b31 as a single value.
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.gif", "plain name.gif"},
        {"a\nb\tc", "a\\nb\\tc"},
        {"\x1b]0;title\x07", "\\e]0;title\\x07"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // U+009B, CSI
        {"\xc2\x9d"
         "0;t",
         "\\xc2\\x9d0;t"},  // U+009D, OSC
        {"\x9b"
         "31m",
         "\\x9b31m"},  // CSI to a terminal reading 8-bit controls
        {"caf\xc3\xa9 \xe2\x98\x85", "caf\xc3\xa9 \xe2\x98\x85"},  // é and a star stay
        {"\xc2\xa0", "\xc2\xa0"},                                  // U+00A0 is no control
        {"\xc0\x9b", "\\xc0\\x9b"},  // CSI spelled overlong is no character
        {"\xe2\x98", "\\xe2\\x98"},  // cut short
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(visible(text), shown);
    }
}
