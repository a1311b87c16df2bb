// SPDX-License-Identifier: GPL-2.0-or-later
// Run by the build on the video module it linked: writes the source file that gives the program
// the module's seal (its build ID and the checksum of what the loader maps), read by the very
// code that checks the module before it is loaded.
//   video_module_seal starscroll-video.so module_seal.cpp
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "host/recorder/video/module_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: video_module_seal MODULE OUTPUT\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const ModuleContents contents =
        read_module_contents(fd, static_cast<std::uint64_t>(status.st_size));
    ::close(fd);
    if (!contents.problem.empty() || contents.build_id.size() != 40) {
        std::fprintf(
            stderr, "%s %s\n", argv[1],
            contents.problem.empty() ? "has no 20-byte build ID" : contents.problem.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// SPDX-License-Identifier: GPL-2.0-or-later\n"
                 "// Made by the build from the video module it linked (video_module_seal).\n"
                 "#include \"host/recorder/video/module_file.h\"\n\n"
                 "const ModuleSeal video_module_seal = {\"%s\", 0x%016" PRIx64 "U};\n",
                 contents.build_id.c_str(), contents.mapped_checksum);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
