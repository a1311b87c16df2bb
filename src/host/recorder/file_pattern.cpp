// SPDX-License-Identifier: GPL-2.0-or-later
// Parsing and expanding picture file name patterns.
#include "host/recorder/file_pattern.h"

#include "host/files/paths.h"

namespace {

// Copies a literal stretch of the pattern, turning "%%" into "%"; false on any other '%'.
bool copy_literal(const std::string& text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 1 >= text.size() || text[i + 1] != '%') {
                return false;
            }
            ++i;
        }
        out += text[i];
    }
    return true;
}

}  // namespace

std::optional<FilePattern> FilePattern::parse(const std::string& pattern, std::string& error) {
    FilePattern result;
    std::size_t at = 0;
    std::size_t conversion_start = std::string::npos;
    std::size_t conversion_end = 0;
    while (at < pattern.size()) {
        if (pattern[at] != '%') {
            ++at;
            continue;
        }
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            at += 2;
            continue;
        }
        if (conversion_start != std::string::npos) {
            error = "the pattern has more than one conversion; use exactly one, such as %05d";
            return std::nullopt;
        }
        conversion_start = at;
        ++at;
        while (at < pattern.size() && (pattern[at] == '0' || pattern[at] == '-')) {
            (pattern[at] == '0' ? result.zero_pad_ : result.left_align_) = true;
            ++at;
        }
        unsigned digits = 0;
        while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9') {
            result.width_ = result.width_ * 10 + static_cast<unsigned>(pattern[at] - '0');
            ++digits;
            ++at;
        }
        if (at >= pattern.size() ||
            (pattern[at] != 'd' && pattern[at] != 'i' && pattern[at] != 'u') || digits > 2) {
            error = "the pattern's conversion must be an integer one, such as %d or %05d";
            return std::nullopt;
        }
        ++at;
        conversion_end = at;
    }
    if (conversion_start == std::string::npos) {
        error = "the pattern needs one integer conversion for the picture number, such as %05d";
        return std::nullopt;
    }
    if (!copy_literal(pattern.substr(0, conversion_start), result.prefix_) ||
        !copy_literal(pattern.substr(conversion_end), result.suffix_)) {
        error = "the pattern's conversion must be an integer one, such as %d or %05d";
        return std::nullopt;
    }
    if (result.suffix_.find('/') != std::string::npos) {
        error = "the picture number must be in the file name, not in a directory";
        return std::nullopt;
    }
    if (result.left_align_) {
        result.zero_pad_ = false;  // as printf: '-' overrides '0'
    }
    return result;
}

std::string FilePattern::format(std::uint64_t number) const {
    std::string digits = std::to_string(number);
    if (digits.size() < width_) {
        const std::string padding(width_ - digits.size(), zero_pad_ ? '0' : ' ');
        digits = left_align_ ? digits + padding : padding + digits;
    }
    return prefix_ + digits + suffix_;
}

std::string FilePattern::directory() const {
    return directory_of(prefix_);  // the number is in the file's name, never in a folder's
}
