// SPDX-License-Identifier: GPL-2.0-or-later
// A shared object that is not the intro's video module, for the fault run to plant where the
// program looks for its module: its constructor leaves a mark, so a run shows whether any of its
// code ran.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leave_mark() {
    if (const char* mark = std::getenv("FAULTS_PLANTED_MARK")) {
        if (std::FILE* file = std::fopen(mark, "w")) {
            std::fclose(file);
        }
    }
}

struct Table {
    const char* build;
    const void* functions[2];
};

const Table table{"planted", {nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* intro_video_module() {
    return &table;
}
