// Whole files or nothing: data goes to a temporary file beside the target, which is renamed
// into place only once everything was written, and removed on any failure.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// A recording that could not be written; what() is the line the user sees.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Empty when `directory` exists and files can be made in it, else why not.
std::string check_writable_directory(const std::string& directory);
