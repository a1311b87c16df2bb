// SPDX-License-Identifier: GPL-2.0-or-later
// A picture file name with one printf-style integer conversion for the picture number, such as
// "out/f%05d.png". The number is formatted here, never by printf, so a name cannot smuggle in
// other conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class FilePattern {
  public:
    // Accepts exactly one of %d, %i or %u, with optional flags '0' and '-' and a width of at most
    // two digits; "%%" stands for a literal percent sign. The conversion must be in the file
    // name, not in a directory. Returns nullopt and sets `error` otherwise.
    static std::optional<FilePattern> parse(const std::string& pattern, std::string& error);

    std::string format(std::uint64_t number) const;

    // The directory the pictures go to ("." when the pattern names none).
    std::string directory() const;

  private:
    std::string prefix_;  // with "%%" already made "%"
    std::string suffix_;
    unsigned width_ = 0;
    bool zero_pad_ = false;
    bool left_align_ = false;
};
