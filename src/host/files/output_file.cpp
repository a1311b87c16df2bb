// SPDX-License-Identifier: GPL-2.0-or-later
// What a file written whole is on every system: its parts, moved and filled; how each system
// makes, writes and names one is in output_file_posix.cpp and output_file_windows.cpp.
#include "host/files/output_file.h"

#include <span>
#include <utility>

// Creates a file, hands it the bytes and commits it, and holds the constructors and the text
// overload that need no system calls. If a write throws, commit() is not reached, and the
// destructor drops the file that is still pending.
void write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes,
                      Temporary temporary) {
    OutputFile file = OutputFile::create(path, temporary);
    file.write(bytes);
    file.commit();
}

void write_whole_file(const std::shared_ptr<TargetFolder>& folder, const std::string& path,
                      std::span<const std::uint8_t> bytes, Temporary temporary) {
    OutputFile file = OutputFile::create(folder, path, temporary);
    file.write(bytes);
    file.commit();
}

// A null folder, as for standard output, leaves pending_ false, so the destructor neither closes
// the descriptor nor removes anything. The test reads folder_, not the parameter, which has been
// moved from by then.
OutputFile::OutputFile(int fd, std::string path, std::shared_ptr<TargetFolder> folder,
                       std::string temporary)
    : fd_(fd),
      path_(std::move(path)),
      folder_(std::move(folder)),
      temporary_(std::move(temporary)),
      pending_(folder_ != nullptr) {
    buffer_.reserve(buffer_limit);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      folder_(std::move(other.folder_)),
      temporary_(std::move(other.temporary_)),
      pending_(other.pending_),
      stream_(other.stream_),
      synced_(other.synced_),
      buffer_(std::move(other.buffer_)) {
    // The source must own nothing now: with pending_ and stream_ false, its destructor leaves the
    // descriptor and the temporary to the new object.
    other.fd_ = -1;
    other.temporary_.clear();
    other.pending_ = false;
    other.stream_ = false;
}

void OutputFile::write(const std::string& text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
