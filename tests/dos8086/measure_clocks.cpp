// SPDX-License-Identifier: GPL-2.0-or-later
// Runs INTRO.COM on Unicorn for 800 frames and the fade and prints, for the frames of the loop
// (retrace to retrace), the instructions executed and what they cost in clocks and time on an
// 8088 at 4.77 MHz, an 80186 at 8 MHz and a 286 at 12 MHz, against the 14.27 ms of a frame.
// Usage: dos8086_clocks INTRO.COM
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "clock_table.h"
#include "unicorn_pc.h"

namespace {

constexpr std::uint64_t loop_frames = 800;
constexpr double frame_ms = 1000.0 / 70.086;

struct Figures {
    std::uint64_t instructions = 0;
    double clocks[processor_count] = {};
    double fetch_bound_8088 = 0;  // each instruction at least 4 clocks a byte on the 8-bit bus
};

struct Span {
    double mean = 0;
    double largest = 0;
};

Span over(const std::vector<Figures>& frames, double (*value)(const Figures&)) {
    Span s;
    for (const Figures& f : frames) {
        s.mean += value(f);
        s.largest = std::max(s.largest, value(f));
    }
    s.mean /= static_cast<double>(frames.size());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dos8086_clocks INTRO.COM\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        }
        UnicornPc pc(program, loop_frames);
        std::map<std::uint16_t, InstructionClocks> table;
        std::vector<Figures> frames;  // frames[k]: from retrace k + 1 to retrace k + 2
        Figures current;
        bool counting = false;
        std::uint16_t last_ip = 0;
        std::size_t last_size = 0;
        const InstructionClocks* last = nullptr;
        pc.on_retrace = [&](std::uint64_t number, auto, auto) {
            if (counting) {
                frames.push_back(current);
            }
            current = {};
            counting = number < loop_frames;
        };
        pc.on_instruction = [&](std::uint16_t ip, std::span<const std::uint8_t> bytes) {
            auto found = table.find(ip);
            if (found == table.end()) {
                found = table.emplace(ip, clocks_of(bytes)).first;
            }
            const InstructionClocks& c = found->second;
            const bool repetition = last == &c && c.repeated && ip == last_ip;
            if (counting && last != nullptr && last->conditional &&
                ip != static_cast<std::uint16_t>(last_ip + last_size)) {
                for (int p = 0; p < processor_count; ++p) {
                    current.clocks[p] += last->taken_extra[p];
                }
            }
            if (counting) {
                if (repetition) {
                    for (int p = 0; p < processor_count; ++p) {
                        current.clocks[p] += c.per_repetition[p];
                    }
                    current.fetch_bound_8088 += c.per_repetition[cpu_8088];
                } else {
                    ++current.instructions;
                    for (int p = 0; p < processor_count; ++p) {
                        current.clocks[p] += c.clocks[p];
                    }
                    current.fetch_bound_8088 +=
                        std::max(c.clocks[cpu_8088], 4 * static_cast<int>(bytes.size()));
                }
            }
            last = &c;
            last_ip = ip;
            last_size = bytes.size();
        };
        if (pc.run(100'000'000) != 0) {
            throw std::runtime_error("the intro ended with an exit code other than 0");
        }

        const Span instructions =
            over(frames, [](const Figures& f) { return static_cast<double>(f.instructions); });
        std::printf("INTRO.COM: %zu bytes; %zu frames of the loop measured on Unicorn\n",
                    program.size(), frames.size());
        std::printf("instructions per frame: mean %.0f, largest %.0f\n", instructions.mean,
                    instructions.largest);
        std::printf("frame: %.2f ms (70.086 Hz)\n", frame_ms);
        struct Row {
            const char* name;
            double mhz;
            double (*value)(const Figures&);
        };
        const Row rows[] = {
            {"8088   4.77 MHz", 4.77, [](const Figures& f) { return f.clocks[cpu_8088]; }},
            {"8088   4.77 MHz, 4 clocks a fetched byte", 4.77,
             [](const Figures& f) { return f.fetch_bound_8088; }},
            {"80186  8 MHz", 8.0, [](const Figures& f) { return f.clocks[cpu_80186]; }},
            {"80286 12 MHz", 12.0, [](const Figures& f) { return f.clocks[cpu_80286]; }},
        };
        for (const Row& row : rows) {
            const Span clocks = over(frames, row.value);
            const double clocks_a_frame = frame_ms * row.mhz * 1000.0;
            std::size_t in_time = 0;
            for (const Figures& f : frames) {
                in_time += row.value(f) < clocks_a_frame ? 1 : 0;
            }
            // A frame whose work outlasts n retrace periods waits for the (n + 1)th retrace.
            const double mean_retraces = std::ceil(clocks.mean / clocks_a_frame);
            const double worst_retraces = std::ceil(clocks.largest / clocks_a_frame);
            std::printf(
                "%-40s clocks per frame mean %6.0f, largest %6.0f (%5.2f ms); %3zu of %zu "
                "frames within one retrace; a typical frame takes %.0f retrace%s (%.0f "
                "frames a second), the largest %.0f\n",
                row.name, clocks.mean, clocks.largest, clocks.largest / (row.mhz * 1000.0), in_time,
                frames.size(), mean_retraces, mean_retraces == 1 ? "" : "s", 70.086 / mean_retraces,
                worst_retraces);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dos8086_clocks: %s\n", error.what());
        return 1;
    }
}
