// Screenshots: two PNG files under names that are new, written whole.
#include "host/png/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/output.h"
#include "host/png/png_encoder.h"

namespace {

// The 4:3 copy: 320 x 240 square pixels times 5, which is exactly 5 x 6 blocks, 1600 x 1200.
constexpr unsigned four_by_three_scale = 5;
constexpr unsigned most_numbers = 9999;

std::string failure(const std::filesystem::path& where, int error) {
    return "cannot save a screenshot in " + where.string() + ": " + std::strerror(error);
}

// A temporary file beside the names, holding `bytes`; removed again by the caller.
std::filesystem::path write_temporary(const std::filesystem::path& directory,
                                      const std::vector<std::uint8_t>& bytes) {
    std::string name = (directory / ".intro-screenshot-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw ScreenshotError(failure(directory, errno));
    }
    make_ordinary_file(fd);
    // A file takes every write at once; nothing to give up on.
    if (const int error = write_with_way_out(fd, bytes.data(), bytes.size(), [] { return false; });
        error != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        throw ScreenshotError(failure(directory, error));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        throw ScreenshotError(failure(directory, error));
    }
    return name;
}

// Removes the temporary files whatever happens.
struct Temporaries {
    std::vector<std::filesystem::path> paths;
    ~Temporaries() {
        for (const auto& path : paths) {
            ::unlink(path.c_str());
        }
    }
};

std::string numbered(unsigned number, const char* suffix) {
    char name[32];
    std::snprintf(name, sizeof name, "intro-%04u%s.png", number, suffix);
    return name;
}

}  // namespace

ScreenshotFiles save_screenshot(const Picture& picture, const std::filesystem::path& directory) {
    Temporaries temporaries;
    temporaries.paths.push_back(write_temporary(directory, encode_png(picture)));
    temporaries.paths.push_back(
        write_temporary(directory, encode_png(picture, four_by_three_scale)));

    for (unsigned number = 1; number <= most_numbers; ++number) {
        ScreenshotFiles files{directory / numbered(number, ""),
                              directory / numbered(number, "-4x3")};
        // link() never replaces a file: a name taken meanwhile moves on to the next number.
        if (::link(temporaries.paths[0].c_str(), files.picture.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw ScreenshotError(failure(directory, errno));
        }
        if (::link(temporaries.paths[1].c_str(), files.four_by_three.c_str()) != 0) {
            const int error = errno;
            ::unlink(files.picture.c_str());
            if (error == EEXIST) {
                continue;
            }
            throw ScreenshotError(failure(directory, error));
        }
        return files;
    }
    throw ScreenshotError("cannot save a screenshot in " + directory.string() + ": intro-0001 to " +
                          numbered(most_numbers, "") + " are all taken");
}
