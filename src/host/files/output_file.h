// SPDX-License-Identifier: GPL-2.0-or-later
// Files that appear whole under their names, or not at all. A file is written without any name
// (O_TMPFILE in the folder it goes to) and linked to its name only once it is complete, so a
// reader never sees half of it and even a killed run leaves nothing behind. Everything goes
// through the descriptors made here (the file's and its folder's, see target_folder.h), never a
// name opened again, so nobody sharing the folder can slip another file or folder under it.
// Where the file system cannot make files without a name, a short temporary name
// (.starscroll-XXXXXXXXXX) stands in, removed again on any failure. A FIFO or a character device
// under the name is written into as it is, never replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class TargetFolder;

// A file that could not be written; what() is the line the user sees.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How a file is kept out of sight while it is written: without a name where the file system
// allows it, else under a temporary name; `named` takes the second way everywhere.
enum class Temporary { unnamed, named };

// Where a recording's or a screenshot's bytes go: a file that appears whole or not at all, or
// standard output. Writes are buffered.
class OutputFile {
  public:
    // A new file in the folder of `path`, which it becomes at commit(); or the FIFO or device of
    // that name, written straight into.
    static OutputFile create(const std::string& path, Temporary temporary = Temporary::unnamed);
    // The same in `folder`, opened already; `path` names the file in `folder`.
    static OutputFile create(const std::shared_ptr<TargetFolder>& folder, const std::string& path,
                             Temporary temporary = Temporary::unnamed);
    // A new file in `directory`, whose name is found at the end with link_if_free().
    static OutputFile create_in(const std::string& directory,
                                Temporary temporary = Temporary::unnamed);
    static OutputFile standard_output();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    // Removes the file (or its temporary name) unless commit() or link_if_free() gave it a name.
    ~OutputFile();

    void write(std::span<const std::uint8_t> bytes);
    void write(const std::string& text);
    // For a library that writes the file itself: the descriptor, open for reading and writing.
    // It is the only way to the file; nothing may open it again by name.
    int descriptor() const { return fd_; }
    // What the user's lines call the file: its name, or "a file in" its folder before it has one.
    const std::string& path() const { return path_; }
    // Whether it is a FIFO or a device written as it comes, which cannot be read back or seeked.
    bool stream() const { return stream_; }

    // Flushes, closes and links the file into place, replacing a file of that name in one step
    // (or flushes standard output).
    void commit();
    // Never replaces anything: flushes the file, puts it on the disk and gives it the name
    // `name` (in its folder: what follows the last slash), unless something has that name
    // already; then false, and another name can be tried. Called after the last write.
    bool link_if_free(const std::string& name);

  private:
    // What is kept before it is written out in one piece.
    static constexpr std::size_t buffer_limit = 1 << 20;

    OutputFile(int fd, std::string path, std::shared_ptr<TargetFolder> folder,
               std::string temporary);
    static OutputFile make(std::shared_ptr<TargetFolder> folder, std::string path,
                           Temporary temporary);
    void flush();
    void check_temporary_is_ours() const;
    void link_into_place();
    int link_as(const std::string& name);

    int fd_ = -1;
    std::string path_;
    std::shared_ptr<TargetFolder> folder_;  // none for standard output and streams
    std::string temporary_;  // the named temporary file in folder_->waiting(), when there is one
    bool pending_ = false;   // a file not yet committed, removed or dropped on destruction
    bool stream_ = false;    // a FIFO or a device of ours, closed at the end
    bool synced_ = false;    // on the disk, for link_if_free
    std::vector<std::uint8_t> buffer_;
};

// `bytes` as the file `path`, whole or not at all; an existing file is replaced in one step.
void write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes,
                      Temporary temporary = Temporary::unnamed);
void write_whole_file(const std::shared_ptr<TargetFolder>& folder, const std::string& path,
                      std::span<const std::uint8_t> bytes, Temporary temporary);
