// Whole files or nothing: data goes to a file without a name in the target's directory
// (O_TMPFILE), which is linked into place only once everything was written, so even a killed run
// leaves nothing behind. Where the file system cannot make such files, a named temporary file
// beside the target is renamed into place instead, and removed on any failure.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A recording that could not be written; what() is the line the user sees.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Empty when `directory` exists and files can be made in it, else why not.
std::string check_writable_directory(const std::string& directory);

// The directory a file name is in ("." for a bare name).
std::string directory_of(const std::string& path);

// Where a recording's bytes go: a file that appears whole or not at all, or standard output.
// Writes are buffered.
class OutputFile {
  public:
    // A temporary file beside `path`; it becomes `path` at commit().
    static OutputFile create(const std::string& path);
    static OutputFile standard_output();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();

    void write(std::span<const std::uint8_t> bytes);
    void write(const std::string& text);
    // For a library that writes the file itself: the descriptor, open for reading and writing.
    // It is the only way to the file; nothing may open it again by name.
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // Flushes, closes and links the file into place (or flushes standard output).
    void commit();

  private:
    OutputFile(int fd, std::string path, std::string temporary, bool file);
    void flush();
    void link_into_place();

    int fd_ = -1;
    std::string path_;
    std::string temporary_;  // the named temporary file, when there is one
    bool pending_ = false;   // a file not yet committed, removed or dropped on destruction
    std::vector<std::uint8_t> buffer_;
};
