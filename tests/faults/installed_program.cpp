// SPDX-License-Identifier: GPL-2.0-or-later
// What an installed program trusts: nobody else's code runs. The video module comes only from
// where the program is, and only once it is known to be this build's and nobody else's to
// change; the test hooks' variables do nothing to a program built without the tests.
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "faults/harness.h"

namespace faults {

namespace {

// The program copied into DIR/bin, as an installed one would be, with `module` (when given)
// beside it as its video module, set up by `prepare`; then a video recorded with it. A planted
// module leaves DIR/mark when any of its code runs.
std::string copied_program(const std::string& module,
                           const std::function<void(const fs::path&)>& prepare = {}) {
    const fs::path folder = fresh("copied-program");
    fs::create_directories(folder / "bin");
    fs::copy_file(intro, folder / "bin" / "starscroll");
    const fs::path beside = folder / "bin" / "starscroll-video.so";
    if (!module.empty()) {
        fs::copy_file(module, beside);
        ::chmod(beside.c_str(), 0755);
    }
    if (prepare) {
        prepare(beside);
    }
    Launch launch = intro_launch(
        {"--record", (folder / "out.mp4").string(), "--frames", "10", "--quiet"}, folder / "err");
    launch.command[0] = (folder / "bin" / "starscroll").string();
    launch.env = {{"FAULTS_PLANTED_MARK", (folder / "mark").string()}};
    Child child(launch);
    const auto ended = finish(child, 120s);
    std::string line = with_dir(stderr_text(folder / "err"), folder);
    if (const std::size_t at = line.find(" beside the program"); at != std::string::npos) {
        line.erase(at);  // where the installed folder is depends on the system
    }
    std::string seen = fs::exists(folder / "mark") ? "its code ran, " : "";
    seen += line.empty() ? "" : line + " | ";
    seen += status_text(ended);
    if (fs::exists(folder / "out.mp4")) {
        seen += ", video written";
    }
    return seen;
}

std::string planted_module(bool owned_by_nobody) {
    const std::string planted = env_or_empty("FAULTS_PLANTED_MODULE");
    if (planted.empty()) {
        return "skipped: FAULTS_PLANTED_MODULE names no planted module";
    }
    return copied_program(planted, [owned_by_nobody](const fs::path& beside) {
        if (owned_by_nobody &&
            ::chown(beside.c_str(), test_support::nobody, test_support::nobody) != 0) {
            std::perror("chown");
        }
    });
}

std::string genuine_module(const std::function<void(const fs::path&)>& damage) {
    const std::string module = env_or_empty("FAULTS_VIDEO_MODULE");
    if (module.empty()) {
        return "skipped: FAULTS_VIDEO_MODULE names no video module";
    }
    return copied_program(module, damage);
}

void cut_short(const fs::path& module) {
    fs::resize_file(module, 20000);
}

// Changes the byte at `offset` of the file in place, as damage on the disk or an edit would.
void change_byte(const fs::path& module, std::uint64_t offset) {
    std::fstream file(module, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    const int byte = file.get();
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(byte ^ 0x55));
}

// The middle of the module's code: its executable part that the loader maps.
void code_damaged(const fs::path& module) {
    std::ifstream file(module, std::ios::binary);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        file.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            file.close();
            change_byte(module, segment.p_offset + segment.p_filesz / 2);
            return;
        }
    }
}

// One letter of a message the module would show.
void string_edited(const fs::path& module) {
    std::ifstream file(module, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (const std::size_t at = bytes.find("cannot record"); at != std::string::npos) {
        file.close();
        change_byte(module, at);
    }
}

// Stripped as Debian's packages are (debian_layout.cmake's strip, then strip's defaults).
void stripped(const fs::path& module) {
    test_support::capture_output("strip --remove-section=.comment --remove-section=.note " +
                                 module.string() + " && strip " + module.string());
}

void writable_by_its_group(const fs::path& module) {
    ::chmod(module.c_str(), 0775);
}

// The test hooks' variables given to the program built as it is installed (without them).
std::string hooks_in_installed_program() {
    const std::string plain = env_or_empty("FAULTS_PROGRAM_WITHOUT_HOOKS");
    if (plain.empty()) {
        return "skipped: this tree has no build without the test hooks";
    }
    const fs::path folder = fresh("no-hooks");
    Launch launch =
        intro_launch({"--record", (folder / "out.y4m").string(), "--frames", "30", "--quiet"},
                     scratch / "no-hooks.err");
    launch.command[0] = plain;
    launch.env = {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"},
                  {"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}};
    Child child(launch);
    // A program that stopped itself waits for ever: it is let go after a look.
    const bool stopped = becomes_stopped(child, 5s);
    child.signal(SIGCONT);
    const auto ended = finish(child, 60s);
    return std::string(stopped ? "stopped itself" : "never stopped") + ", " + status_text(ended) +
           ", folder " + listing(folder);
}

}  // namespace

std::vector<Case> installed_program_cases() {
    constexpr Cause cause = Cause::installed_program;
    const std::string cannot_load =
        "starscroll: --record: the video recorder cannot be loaded: DIR/bin/starscroll-video.so ";
    return {
        {cause, "video: the program copied elsewhere, its module not, the build tree's still there",
         "starscroll: --record: recording video needs the starscroll-video package, which is not "
         "installed (no starscroll-video.so | status 1",
         [] { return copied_program(""); }},
        {cause, "video: a module planted beside the program by user nobody",
         cannot_load + "belongs to user 65534, neither root nor the program's owner | status 1",
         [] { return planted_module(true); }},
        {cause, "video: a foreign module beside the program, owned as the program is",
         cannot_load + "is not this build's video module | status 1",
         [] { return planted_module(false); }},
        {cause, "video: its own module cut short at 20,000 bytes",
         cannot_load + "is cut short | status 1", [] { return genuine_module(cut_short); }},
        {cause, "video: its own module's code damaged in place, its build ID intact",
         cannot_load + "is damaged (its code is not what this build made) | status 1",
         [] { return genuine_module(code_damaged); }},
        {cause, "video: a message in its own module edited in place",
         cannot_load + "is damaged (its code is not what this build made) | status 1",
         [] { return genuine_module(string_edited); }},
        {cause, "video: its own module stripped, as Debian's packages are",
         "status 0, video written", [] { return genuine_module(stripped); }},
        {cause, "video: its own module, writable by its group",
         cannot_load + "may be changed by others than its owner | status 1",
         [] { return genuine_module(writable_by_its_group); }},
        {cause, "video: its own module beside the copied program", "status 0, video written",
         [] { return genuine_module({}); }},
        {cause, "the test hooks' variables given to the program built without the tests",
         "never stopped, status 0, folder out.y4m", hooks_in_installed_program},
    };
}

}  // namespace faults
