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

constexpr std::size_t block_width = 5;
constexpr std::size_t block_height = 6;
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
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(name.c_str());
            throw ScreenshotError(failure(directory, error));
        }
        written += static_cast<std::size_t>(count);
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

std::vector<std::uint8_t> four_by_three_pixels(const Picture& picture) {
    const std::size_t width = screen_width * block_width;
    std::vector<std::uint8_t> out(width * screen_height * block_height);
    for (std::size_t row = 0; row < screen_height; ++row) {
        std::uint8_t* first = out.data() + row * block_height * width;
        for (std::size_t column = 0; column < screen_width; ++column) {
            std::memset(first + column * block_width, picture.pixels[row * screen_width + column],
                        block_width);
        }
        for (std::size_t copy = 1; copy < block_height; ++copy) {
            std::memcpy(first + copy * width, first, width);
        }
    }
    return out;
}

ScreenshotFiles save_screenshot(const Picture& picture, const std::filesystem::path& directory) {
    DacColours colours;
    colours.update(picture);
    const std::vector<std::uint8_t> large = four_by_three_pixels(picture);
    Temporaries temporaries;
    temporaries.paths.push_back(write_temporary(directory, encode_png(picture)));
    temporaries.paths.push_back(write_temporary(
        directory,
        encode_png({large.data(), static_cast<std::uint32_t>(screen_width * block_width),
                    static_cast<std::uint32_t>(screen_height * block_height), PixelShape::square},
                   colours)));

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
