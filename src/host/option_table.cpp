// SPDX-License-Identifier: GPL-2.0-or-later
// Every option of the command line, every key, every exit status and every environment variable,
// with their texts for --help and the manual page.
#include "host/option_table.h"

#include <string>

#include "host/report.h"

namespace {

// Each list pairs the words a user may type with the number an option's setter receives as
// v.choice. The order of the words matters: value_text() joins them in this order and the
// completion lists them in it, so this list becomes on|off in the manual's heading and "on off" in
// the completion. The setter of --vsync tests the number against 0, so off must stay 0, while on
// could be any other number.
constexpr Choice on_off[] = {{"on", 1}, {"off", 0}};
// The enumerators are stored as plain ints and turned back by the setter of the option that names
// the list, here with static_cast<Look>. The compiler cannot tell which enum an int came from, so
// a list and its setter must be kept on the same enum by hand: pairing this one with --motion
// would compile and set a meaningless motion.
constexpr Choice looks[] = {{"sharp", static_cast<int>(Look::sharp)},
                            {"crt", static_cast<int>(Look::crt)}};
// There is no word here for the default, which the text of --motion describes as depending on the
// display's rate and on vsync. A run gets that default by leaving the option out; either word
// given on the command line fixes the choice.
constexpr Choice motions[] = {{"exact", static_cast<int>(Motion::exact)},
                              {"smooth", static_cast<int>(Motion::smooth)}};
// A word must hold no space, because completion_choices() joins the words with spaces into one
// quoted list: this one gives values="4:3 square". It must hold no bar either, since value_text()
// uses the bar as its separator and a reader of 4:3|square would see one word too many.
constexpr Choice aspects[] = {{"4:3", static_cast<int>(PixelAspect::four_by_three)},
                              {"square", static_cast<int>(PixelAspect::square)}};
// The first is what a bare --integer-scale means.
constexpr Choice integer_scales[] = {{"vertical", static_cast<int>(IntegerScale::vertical)},
                                     {"both", static_cast<int>(IntegerScale::both)}};
// Unlike the other lists, this one is not spelled out in its option's heading: --terminal-mode has
// the value name M, which value_text() prefers to the words. The words reach the reader only
// through the two texts of its mention, so a mode added here must be written into both by hand,
// while the completion picks it up by itself.
constexpr Choice terminal_modes[] = {
    {"kitty", static_cast<int>(TerminalMode::kitty)},
    {"sixel", static_cast<int>(TerminalMode::sixel)},
    {"symbols", static_cast<int>(TerminalMode::symbols)},
    {"sextants", static_cast<int>(TerminalMode::sextants)},
    {"quadrants", static_cast<int>(TerminalMode::quadrants)},
    {"half-blocks", static_cast<int>(TerminalMode::half_blocks)},
};

// This is roff source, put into the page as it stands: a backslash is doubled for C++, a hyphen in
// an option's name must be written as an escaped minus, and no line of prose may start with a dot
// or an apostrophe, which roff would take for a request. The last line has no newline because
// man_options() adds it. The 1200 pixels follow from the picture: 200 rows of two beam lines each,
// at 3 device pixels a line. F6 is a key of the window, so recordings have a text of their own.
constexpr std::string_view look_man_window =
    "sharp (the default): every pixel exact. crt: as a VGA monitor of the\n"
    "time shows mode 13h: each row scanned as two beam lines with dark\n"
    "gaps between them, narrower where the line is bright; red, green and\n"
    "blue phosphor stripes; a little glow around bright strokes. Below 3\n"
    "device pixels a beam line (a window under 1200 pixels tall) the gaps\n"
    "and stripes fade smoothly to plain pixels, so a small window shows\n"
    "no moir\\('e. F6 switches the look while the intro runs.";

// In the order of --help and the manual page within each group.
const OptionSpec options[] = {
    {
        .name = "--record",
        .kind = ValueKind::file_name,
        .value_name = "FILE",
        .example = "intro.gif, intro.mp4 or out/f%05d.png",
        .set = [](Options& o, const OptionValue& v) { o.record = std::string(v.text); },
        .mentions = {{PresenterKind::recorder,
                      "intro.gif: a looping GIF, lossless\n"
                      "intro.mp4, intro.mkv: H.264 video; intro.webm: VP9\n"
                      "intro.y4m, or - for standard output: YUV4MPEG2\n"
                      "shot.png: one picture, the last frame before the fade\n"
                      "out/f%05d.png: every picture as an indexed PNG,\n"
                      "numbered from 1 (one integer conversion in the name)\n"
                      "Folders missing on the way to FILE are created.",
                      ".RS\n"
                      ".PD 0\n"
                      ".TP 16\n"
                      ".I intro.gif\n"
                      "a looping GIF, lossless, at the intro's pace\n"
                      ".TP\n"
                      ".IR intro.mp4 \", \" intro.mkv\n"
                      "H.264 video in MP4 or Matroska\n"
                      ".TP\n"
                      ".I intro.webm\n"
                      "VP9 video\n"
                      ".TP\n"
                      ".IR intro.y4m \", \" \\-\n"
                      "uncompressed YUV4MPEG2, to a file or to standard output\n"
                      ".TP\n"
                      ".I shot.png\n"
                      "one picture, the last frame before the fade\n"
                      ".TP\n"
                      ".I out/f%05d.png\n"
                      "every picture as an 8-bit indexed PNG whose palette is the DAC,\n"
                      "numbered from 1; the name holds one integer conversion (%d, %05d,\n"
                      "%i, %u; %% is a literal %)\n"
                      ".PD\n"
                      ".RE\n"
                      ".IP\n"
                      "Folders missing on the way to\n"
                      ".I FILE\n"
                      "are created (and removed again if the recording fails). A file\n"
                      "appears whole or not at all: it is written under a temporary name\n"
                      "and renamed when complete."}},
    },
    {
        .name = "--scale",
        .kind = ValueKind::count,
        .value_name = "N",
        .max = max_scale,
        .set = [](Options& o, const OptionValue& v) { o.scale = static_cast<unsigned>(v.count); },
        .mentions = {{PresenterKind::recorder,
                      "GIF and PNG: 320N x 240N, 4:3 with square pixels, the\n"
                      "rows repeated as evenly as possible (2: 640 x 480;\n"
                      "5: 5 x 6 blocks); a GIF is 640 x 480 by default and\n"
                      "320 x 200 with 1; a PNG is 320 x 200 by default and\n"
                      "stores the pixels' 5:6 shape\n"
                      "video and Y4M: N x N blocks, the 5:6 shape stored\n"
                      "(default: 5 x 6 for video, 1 x 1 for Y4M)",
                      "GIF and PNG: the picture becomes 320\\fIN\\fR \\(mu 240\\fIN\\fR,\n"
                      "4:3 with square pixels, so it looks right in every viewer: each\n"
                      "pixel is \\fIN\\fR columns wide and the 200 rows are repeated as\n"
                      "evenly as possible (\\-\\-scale 2 gives 640 \\(mu 480, each row\n"
                      "twice or three times in turn; \\-\\-scale 5 gives exact 5 \\(mu 6\n"
                      "blocks, 1600 \\(mu 1200). A GIF, which cannot say that its pixels\n"
                      "are not square, is 640 \\(mu 480 without it, and \\-\\-scale 1 keeps\n"
                      "the picture's own 320 \\(mu 200. A PNG is the exact picture without\n"
                      "it, 320 \\(mu 200, and stores the pixels' 5:6 shape, which few\n"
                      "viewers honour. Video and Y4M: each pixel becomes \\fIN\\fR \\(mu\n"
                      "\\fIN\\fR and the stream stores the 5:6 pixel shape (by default\n"
                      "video is 5 \\(mu 6 blocks, 1600 \\(mu 1200, and Y4M 320 \\(mu 200)."}},
    },
    {
        .name = "--quiet",
        .set = [](Options& o, const OptionValue&) { o.quiet = true; },
        .mentions = {{PresenterKind::recorder, "no progress bar",
                      "No progress bar. Otherwise, when standard error is a terminal, a bar\n"
                      "shows the pictures the encoder has finished, their rate and the time\n"
                      "left."}},
    },
    {
        .name = "--fps",
        .kind = ValueKind::count,
        .value_name = "N",
        .min = min_recorded_fps,
        .max = max_recorded_fps,
        .set = [](Options& o, const OptionValue& v) { o.fps = static_cast<unsigned>(v.count); },
        .mentions = {{PresenterKind::recorder,
                      "N frames a second (24 to 240; a GIF at most 50), each\n"
                      "the light the screen gave off in its 1/N s, so the\n"
                      "motion stays smooth where 70.086 cannot be shown;\n"
                      "video, GIF and PNG sequences (Y4M stays exact; by\n"
                      "default every picture is one frame at 70.086)",
                      "Record \\fIN\\fR frames a second (24 to 240; a GIF, whose delays are\n"
                      "hundredths of a second, at most 50) instead of one frame for each of\n"
                      "the VGA's 70.086 pictures a second. Frame \\fIi\\fR shows the light\n"
                      "the monitor gave off from \\fIi\\fR/\\fIN\\fR to (\\fIi\\fR+1)/\\fIN\\fR\n"
                      "seconds: each picture within it weighted by its time on screen, in\n"
                      "linear light, so the band and the stars move by the same step every\n"
                      "frame, as they would on a display at that rate, and no picture is\n"
                      "lost. For video, GIF and PNG sequences, sharp or crt; YUV4MPEG2 stays\n"
                      "the exact stream, and \\-\\-fps with it, a still, the window or the\n"
                      "terminal is refused."}},
    },
    {
        .name = "--fullscreen",
        .set = [](Options& o, const OptionValue&) { o.fullscreen = true; },
        .mentions = {{PresenterKind::window, "start fullscreen", "Start in desktop fullscreen."}},
    },
    {
        .name = "--vsync",
        .kind = ValueKind::choice,
        .choices = on_off,
        .set = [](Options& o, const OptionValue& v) { o.vsync = v.choice != 0; },
        .mentions = {{PresenterKind::window,
                      "on (the default): the newest picture at each display\n"
                      "refresh; off: each picture as soon as it is made",
                      "on (the default): each display refresh shows the newest picture,\n"
                      "without tearing; off: each picture is shown as soon as it is made,\n"
                      "for variable-rate displays."}},
    },
    {
        .name = "--geometry",
        .kind = ValueKind::window_size,
        .value_name = "WxH",
        .set = [](Options& o, const OptionValue& v) { o.geometry = v.size; },
        .mentions = {{PresenterKind::window,
                      "the window's size in pixels (default: the largest\n"
                      "multiple of 320 x 240 that leaves a tenth of the\n"
                      "desktop free)",
                      "The window's size in pixels (320x200 to 16384x16384), written as mpv\n"
                      "writes it, e.g.\n"
                      ".BR 1280x960 ;\n"
                      "by default the largest multiple of 320 \\(mu 240 that leaves a tenth\n"
                      "of the desktop free."}},
    },
    {
        .name = "--integer-scale",
        .kind = ValueKind::optional_choice,
        .choices = integer_scales,
        .set = [](Options& o,
                  const OptionValue& v) { o.integer_scale = static_cast<IntegerScale>(v.choice); },
        .mentions = {{PresenterKind::window,
                      "vertical (the default): the rows by whole multiples,\n"
                      "the columns as wide as 4:3 asks; both: the columns too",
                      "Scale by whole multiples. vertical (the default): each picture row\n"
                      "becomes the same whole number of window rows, and the columns are as\n"
                      "wide as the 4:3 shape asks (800 \\(mu 600 in a 960 \\(mu 720\n"
                      "window), as DOSBox Staging's vertical integer scaling does; both:\n"
                      "the columns by a whole multiple too, each pixel a whole block (2\n"
                      "\\(mu 2 or 3 \\(mu 4 at 4:3, so a 960 \\(mu 720 window shows 640\n"
                      "\\(mu 400)."}},
    },
    {
        .name = "--aspect",
        .kind = ValueKind::choice,
        .choices = aspects,
        .set = [](Options& o,
                  const OptionValue& v) { o.aspect = static_cast<PixelAspect>(v.choice); },
        .mentions = {{PresenterKind::window,
                      "the pixel shape: a 4:3 VGA monitor's (the default) or\n"
                      "square",
                      "The pixel shape: a 4:3 VGA monitor's (the default) or square."}},
    },
    {
        .name = "--look",
        .kind = ValueKind::choice,
        .choices = looks,
        .set = [](Options& o, const OptionValue& v) { o.look = static_cast<Look>(v.choice); },
        .mentions = {{PresenterKind::recorder,
                      "as for the window; video and PNG pictures only (a GIF\n"
                      "and Y4M stay exact); with crt both are 320N x 240N,\n"
                      "square pixels, for --scale N (by default 5, the\n"
                      "whole look: 1600 x 1200), a PNG in truecolour",
                      "As in the window, for video and PNG pictures, drawn at the\n"
                      "recording's size. With crt, video and PNG alike are 320\\fIN\\fR\n"
                      "\\(mu 240\\fIN\\fR with square pixels for \\-\\-scale \\fIN\\fR, by\n"
                      "default 1600 \\(mu 1200 (\\fIN\\fR = 5: 3 device pixels a beam line,\n"
                      "the whole look; smaller sizes fade towards plain pixels), and a PNG\n"
                      "is truecolour. A GIF and Y4M stay exact: \\-\\-look crt with them is\n"
                      "refused with one line and status 2."},
                     {PresenterKind::window,
                      "sharp (the default): each pixel exact; crt: as a VGA\n"
                      "monitor shows it, each row two beam lines, their gaps,\n"
                      "the phosphor stripes and a little glow (plain pixels\n"
                      "below 3 device pixels a line)",
                      look_man_window}},
    },
    {
        .name = "--motion",
        .kind = ValueKind::choice,
        .choices = motions,
        .set = [](Options& o, const OptionValue& v) { o.motion = static_cast<Motion>(v.choice); },
        .mentions = {{PresenterKind::window,
                      "exact: each refresh the newest picture; smooth: the\n"
                      "light of the refresh's own moment, so the band moves\n"
                      "evenly at 60 or 144 Hz (default: smooth where the\n"
                      "display's rate is known and not within 0.5 % of a\n"
                      "multiple of 70.086 Hz, with --vsync on; the terminal\n"
                      "always shows exact)",
                      "How motion is shown on a display whose refreshes do not fall on the\n"
                      "VGA's 70.086 Hz retraces. exact: each refresh shows the newest\n"
                      "picture, so at 60 Hz one picture in seven is never seen and the band\n"
                      "jumps every sixth refresh. smooth: each refresh shows the light the\n"
                      "VGA monitor gave off during that refresh's own span of time, every\n"
                      "picture weighted by its time on screen within it, in linear light;\n"
                      "a pixel that does not change keeps its exact colour. By default\n"
                      "smooth where the display's refresh rate is known, vsync is on and\n"
                      "the rate is not within 0.5 % of a whole multiple of 70.086 Hz, and\n"
                      "exact otherwise (with\n"
                      ".B \\-\\-vsync off\n"
                      "a variable-rate display follows the retraces itself). The terminal\n"
                      "always shows exact: its pictures are the DAC's own colours."}},
    },
    {
        .name = "--window-id",
        .kind = ValueKind::window_id,
        .value_name = "ID",
        .set = [](Options& o, const OptionValue& v) { o.window_id = v.window_id; },
        .mentions = {{PresenterKind::window,
                      "draw in the X window ID (0x1a00007) that another\n"
                      "program made, as a screensaver, until a signal ends it",
                      "Draw in the X window \\fIID\\fR (hexadecimal as \\fB0x1a00007\\fR, or\n"
                      "decimal) that another program made, as XScreenSaver's settings do\n"
                      "for their preview: the window's size is followed, the intro loops\n"
                      "until the first signal (SIGTERM, Ctrl+C), which ends the run at once\n"
                      "and silently, with status 0, without the fade or the credit. The\n"
                      "processor draws; no title, no fullscreen, no keys of the window's."}},
    },
    {
        .name = "--root",
        .set = [](Options& o, const OptionValue&) { o.root = true; },
        .mentions = {{PresenterKind::window,
                      "the same in XSCREENSAVER_WINDOW when set, else in the\n"
                      "root window: XScreenSaver's and MATE's screensaver\n"
                      "(--window-id, when given too, wins)",
                      "As \\-\\-window\\-id, in the window that\n"
                      ".B XSCREENSAVER_WINDOW\n"
                      "names when set (XScreenSaver and mate\\-screensaver set it for their\n"
                      "screensavers), else in the screen's root window. With\n"
                      "\\-\\-window\\-id too, which XScreenSaver's settings add for their\n"
                      "preview, the window it names."}},
    },
    {
        .name = "--terminal",
        .set = [](Options& o, const OptionValue&) { o.terminal = true; },
        .mentions = {{PresenterKind::terminal, "draw in the terminal instead of a window",
                      "Draw in the terminal instead of a window, on its alternate screen."}},
    },
    {
        .name = "--terminal-mode",
        .kind = ValueKind::choice,
        .value_name = "M",
        .choices = terminal_modes,
        .set =
            [](Options& o, const OptionValue& v) {
                // v.choice is the number of the matching row in terminal_modes, cast back to the
                // enum it was made from. The dependence runs one way: a mode also sets terminal,
                // but --terminal leaves terminal_mode alone. So the two options give the same
                // result in either order, and --terminal after --terminal-mode sixel does not undo
                // the sixel.
                o.terminal_mode = static_cast<TerminalMode>(v.choice);
                // Without this, --terminal-mode given alone would store a mode and leave the
                // request for the terminal unset.
                o.terminal = true;  // a mode is a terminal asked for
            },
        .mentions = {{PresenterKind::terminal,
                      "kitty, sixel, symbols, or the symbols by name:\n"
                      "sextants, quadrants or half-blocks (default: the\n"
                      "best the terminal can draw)",
                      ".BR kitty ,\n"
                      ".BR sixel ,\n"
                      ".BR symbols ,\n"
                      "or the symbols by name:\n"
                      ".BR sextants ,\n"
                      ".B quadrants\n"
                      "or\n"
                      ".BR half\\-blocks ;\n"
                      "by default the best the terminal can draw."}},
    },
    {
        .name = "--frames",
        .kind = ValueKind::count,
        .value_name = "N",
        .max = max_loop_frames,
        .set = [](Options& o, const OptionValue& v) { o.loop_frames = v.count; },
        .mentions = {{PresenterKind::any,
                      "press Esc at frame N, so N frames run before the 64 of\n"
                      "the fade (with --record the default is 768, one pass\n"
                      "of the message)",
                      "Press Esc at frame \\fIN\\fR, so \\fIN\\fR frames run before the 64\n"
                      "of the fade (1 to 1000000000; with \\-\\-record the default is 768,\n"
                      "one pass of the message)."}},
    },
    {
        .name = "--help",
        .short_name = "-h",
        .set = [](Options& o, const OptionValue&) { o.help = true; },
        .mentions = {{PresenterKind::any, "display this help and exit",
                      "Display the help and exit."}},
    },
    {
        .name = "--version",
        .short_name = "-V",
        .set = [](Options& o, const OptionValue&) { o.version = true; },
        .mentions = {{PresenterKind::any, "output version information and exit",
                      "Output the version, the presenters and formats of this build, and\n"
                      "whether this machine can record video, and exit."}},
    },
};

// The fields are the presenter, the heading for --help, the manual's heading and an introduction
// for the manual, which may be empty. The order of the rows is the order of the manual's
// subsections, for options and keys alike. man_options() compares a mention's presenter with a
// group's for equality, so an option is printed once for each matching mention: --look comes under
// both Recording and Window, and --frames only under Any presenter. A mention whose presenter had
// no row here would vanish from the page without an error.
const PresenterGroup groups[] = {
    {PresenterKind::recorder,
     "Recording (headless, as fast as possible; the format follows from the name):", "Recording",
     "A recording runs headless, as fast as possible; the format follows from the name."},
    {PresenterKind::window, "Window:", "Window", ""},
    {PresenterKind::terminal, "Terminal:", "Terminal", ""},
    {PresenterKind::any, "Any presenter:", "Any presenter", ""},
};

// The statuses in the table are strings, which cannot be built from the constants here, so this
// stops the build if either constant moves away from its row. It covers the rows 1 and 2 only; 0
// and 128+n have to be kept true by hand.
static_assert(exit_failure == 1 && exit_usage == 2, "the statuses below name them");
// The fields are the status as printed, the text for --help and the text in roff for the manual.
// Row order is page order, and man_exit_statuses() gives the first row the tag width of 8 that the
// later ones inherit. In the last row n is a signal's number added to 128: SIGHUP is 1 and gives
// 129, SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
const ExitStatusText exit_statuses[] = {
    {"0", "the intro ran to its end, or in another program's window to a signal",
     "The intro ran to its end, or, in another program's window, to a signal."},
    {"1",
     "something could not be done or was refused (no display, no terminal,\n"
     "a file not written, a limit of the system, no usable video module)",
     "Something could not be done or was refused: no display, standard\n"
     "output no terminal for \\-\\-terminal, a file not written, a full\n"
     "disk, a limit of the system (\\fBulimit\\fR), no usable video module\n"
     "or a format this build was made without."},
    {"2", "the command line is wrong", "The command line is wrong."},
    // interrupted_status(): the latest signal's number, Ctrl+C's when the window was closed.
    {"128+n",
     "ended at once by a second stop request, n the latest signal's\n"
     "number: 130 for Ctrl+C or closing the window, 143 for SIGTERM (a\n"
     "recording ends so at the first)",
     "Ended at once by a second stop request (a recording by the first),\n"
     "\\fIn\\fR the number of the latest signal: 130 for Ctrl+C or closing\n"
     "the window, 143 for SIGTERM, 129 for a hang-up (which ends the\n"
     "terminal at the first)."},
};

// The second field is parsed, not just printed. man_names() splits it at each comma followed by a
// space, so "Alt+Enter, F11" becomes two bold names with a plain comma between them. A field with
// spaces but no such comma, like "any other key", is taken as a description and left plain. A list
// must therefore not contain a name with a space in it, which roff would split into separate
// arguments and set in alternating fonts. Esc has two rows because man_keys() matches the
// presenter exactly; a row under PresenterKind::any would get a heading without a name, as
// presenter_name() is empty for it.
const KeyText keys[] = {
    {PresenterKind::window, "Esc", "fade out, print the credit and end",
     "Fade out, print the credit and end."},
    {PresenterKind::window, "Alt+Enter, F11", "toggle fullscreen",
     "Toggle fullscreen. The mouse pointer is hidden while fullscreen, and in the window once it\n"
     "has rested over the picture for a moment; moving it shows it again."},
    {PresenterKind::window, "F6", "switch the look: sharp or crt",
     "Switch the look between sharp and crt."},
    {PresenterKind::window, "F7", "switch motion: exact or smooth",
     "Switch motion between exact and smooth (see \\fB\\-\\-motion\\fR); the title says which."},
    {PresenterKind::window, "Ctrl+F5, PrintScreen",
     "screenshot: starscroll-NNNN.png and\n"
     "starscroll-NNNN-4x3.png in the folder starscroll\n"
     "of the pictures folder",
     "Screenshot: the picture on screen as\n"
     ".I starscroll-NNNN.png\n"
     "(320 \\(mu 200, indexed, with the 5:6 pixel shape) and\n"
     ".I starscroll-NNNN-4x3.png\n"
     "(1600 \\(mu 1200, square pixels) in the folder\n"
     ".I starscroll\n"
     "of the user's pictures folder (made when missing), under the first number free for both;\n"
     "the names go to standard error, and the window's title says for a moment where they went."},
    {PresenterKind::window, "Pause", "stop the intro until another key is pressed",
     "Stop the intro until another key is pressed, as the PC's BIOS does."},
    {PresenterKind::window, "any other key", "reaches the intro's keyboard port, as on the PC",
     "Reaches the intro's keyboard port as the PC's scan codes, as on the PC."},
    {PresenterKind::terminal, "Esc", "fade out, print the credit and end",
     "Fade out, print the credit and end."},
};

// The names go through man_names() as the keys do, so several variables sharing one text are
// separated by a comma and one space. The rows are only descriptions, and nothing in this table
// reads a variable, so a change in how one is used has to be repeated here in both texts. In the
// roff text, .IR alternates italic and roman without a space between its arguments, which is how a
// closing bracket or a full stop sits directly against a path.
const EnvironmentText environment[] = {
    {"DISPLAY, WAYLAND_DISPLAY", "the desktop the window opens on (X11 first)",
     "The desktop the window opens on (X11 first)."},
    {"SDL_VIDEODRIVER",
     "the video driver SDL tries instead (wayland: Wayland\n"
     "only)",
     "The video driver SDL tries instead;\n"
     ".B wayland\n"
     "runs the window on Wayland even where X11 is there too."},
    {"XDG_CONFIG_HOME, HOME",
     "where user-dirs.dirs names the pictures folder\n"
     "(XDG_PICTURES_DIR; else ~/Pictures)",
     "Screenshots go to the pictures folder that\n"
     ".I user\\-dirs.dirs\n"
     "in\n"
     ".B XDG_CONFIG_HOME\n"
     "(by default\n"
     ".IR ~/.config )\n"
     "names as XDG_PICTURES_DIR, else to\n"
     ".IR ~/Pictures ."},
    {"XSCREENSAVER_WINDOW",
     "with --root, the window to draw in, as XScreenSaver\n"
     "sets it for its screensavers",
     "With \\-\\-root, the X window to draw in (its id, as\n"
     ".B \\-\\-window\\-id\n"
     "takes it), as XScreenSaver sets it for its screensavers; without it the\n"
     "root window."},
    {"TERM, TERM_PROGRAM, COLORTERM, KITTY_WINDOW_ID",
     "what the terminal can draw: kitty images, sixels,\n"
     "24-bit colour; TERM=dumb, or a terminal that\n"
     "cannot move its cursor, is refused",
     "What the terminal can draw: kitty images, sixels, 24-bit colour. With TERM=dumb, or a\n"
     "terminal whose description has no cursor move, the terminal is refused."},
    {"TMUX, STY",
     "inside tmux, pictures pass to the terminal outside\n"
     "where allow-passthrough is on, else symbols;\n"
     "inside screen, symbols",
     "Inside tmux, pictures pass to the terminal outside where its allow-passthrough option is\n"
     "on, else the terminal is drawn in symbols; inside screen, in symbols."},
};

}  // namespace

// Tells whether an option has a meaning for the given presenter. A mention under
// PresenterKind::any counts for whichever presenter is asked about: --frames belongs to the
// recorder, the window and the terminal, while --look belongs to the recorder and the window but
// not to the terminal. This is wider than the exact match man_options() uses to place an option in
// a group, so the two tests are not interchangeable.
bool OptionSpec::belongs_to(PresenterKind presenter) const {
    for (const Mention& mention : mentions) {
        // The wildcard works on the mention's side only. Asking with PresenterKind::any, or with
        // none, finds just the options mentioned under any, such as --help, and not every option
        // in the table.
        if (mention.presenter == presenter || mention.presenter == PresenterKind::any) {
            return true;
        }
    }
    // An option without mentions ends here too, and so belongs to no presenter.
    return false;
}

// The span views a static array and copies nothing, so it stays valid until the program ends.
// Callers see the rows in the order written, and that order carries through to the manual, the
// case patterns and the completion's names. The manual walks the table once for each presenter
// group, so options of one group keep their relative order there even when rows of another group
// stand between them.
std::span<const OptionSpec> option_table() {
    return options;
}

// Both man_options() and man_keys() loop over these groups on the outside and over their own table
// on the inside. A group with no keys, like the recorder's, gets no heading among the keys, but
// among the options its heading is printed without such a test.
std::span<const PresenterGroup> presenter_groups() {
    return groups;
}

// The rows are read as text alone; the status a process returns does not come from here.
std::span<const ExitStatusText> exit_status_table() {
    return exit_statuses;
}

// man_keys() goes through the whole table again for each group, so rows of one presenter need not
// stand together. Only their order among themselves shows in the page, where the first of each
// group also sets the tag width of 16.
std::span<const KeyText> key_table() {
    return keys;
}

// One sentence that man_keys() sets as a paragraph after the last group's keys, since it holds for
// more than one presenter.
std::string_view stop_request_text() {
    // It enters the page without escaping, so it has to read the same as plain text and as roff:
    // no backslash, no leading dot, and no hyphen that ought to be a minus sign. man_keys() adds
    // the newline.
    return "Ctrl+C, SIGTERM or closing the window act as Esc; a second one ends at once.";
}

// man_environment() prints the rows in this order without grouping them by presenter, so a
// variable that matters to one presenter only has to say so in its text, as XSCREENSAVER_WINDOW
// does by naming --root.
std::span<const EnvironmentText> environment_table() {
    return environment;
}

// The names are worded to follow a preposition: man_keys() puts "In " before them, giving "In the
// window". They carry their own article where they need one, so a caller must not add another.
std::string_view presenter_name(PresenterKind presenter) {
    // There is no default case, which lets a compiler that warns about unhandled enumerators point
    // here when a presenter is added. Without a case of its own, a new one would silently get the
    // empty name.
    switch (presenter) {
        case PresenterKind::window:
            return "the window";
        case PresenterKind::terminal:
            return "the terminal";
        case PresenterKind::recorder:
            return "recordings";
        case PresenterKind::any:
        case PresenterKind::none:
            break;
    }
    // Reached for any and none, which stand for no single presenter. A caller that builds a phrase
    // from the name has to allow for the empty string.
    return "";
}

// Gives what stands for an option's value in its heading. man_heading() calls it for
// --integer-scale, where it returns vertical|both and the heading adds the brackets and the equals
// sign, and for choices without a value name, such as --look with sharp|crt. An option with
// neither a value name nor choices, like --quiet, yields an empty string.
std::string value_text(const OptionSpec& option) {
    // The value name wins over the choices: --terminal-mode has both, and its result is M and not
    // its six words.
    if (!option.value_name.empty()) {
        return std::string(option.value_name);
    }
    std::string text;
    for (const Choice& choice : option.choices) {
        // The brackets around the conditional are needed because + binds more tightly than ?:.
        // Without them the word would belong to the second branch only, so the first pass would
        // add nothing, text would stay empty, and so would the result. With them, on and off build
        // up as "on" and then "on|off", with no bar at either end.
        text += (text.empty() ? "" : "|") + std::string(choice.word);
    }
    return text;
}
