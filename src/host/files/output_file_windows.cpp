// SPDX-License-Identifier: GPL-2.0-or-later
// Files written whole on Windows: always under a temporary name in the target's folder (hidden,
// .starscroll-XXXXXXXXXX), moved onto the target's name in one step once complete
// (MoveFileExW, which replaces a file of that name, or, for a screenshot, fails if one is
// there). Any failure or interruption removes the temporary again; only a killed process can
// leave one, since Windows cannot make a file without a name.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "host/files/output_file.h"
#include "host/files/paths.h"
#include "host/files/target_folder.h"
#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/program_name.h"
#include "host/test_hooks.h"
#include "host/windows/handles.h"
#include "host/windows/wide_text.h"

namespace {

// Collects bytes in a hidden temporary file and moves that file onto its final name, replacing
// what is there in commit() or taking only a free name in link_if_free(). make() creates the
// temporary and hands its descriptor, folder and name to the object; write() fills a buffer that
// flush() empties into the descriptor. pending_ stays true until the move has succeeded, so after
// an earlier failure the destructor still closes and deletes the temporary.
std::string spare_name() {
    static thread_local std::minstd_rand random(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "." PROGRAM_NAME "-";
    for (int i = 0; i < 10; ++i) {
        // The array's size counts its closing null, so one is taken off: the index runs from 0 to
        // 35 over 36 characters.
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder ending in a colon gets no separator: "C:" and "a" give "C:a", in the drive's current
// folder, where "C:\a" would be in its root. "out" and "a" give "out\a", and an empty folder or
// "." gives just "a".
std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder == "." ? name
           : folder.back() == '\\' || folder.back() == '/' || folder.back() == ':'
               ? folder + name
               : folder + "\\" + name;
}

FileError system_error(const std::string& what, const std::string& path, DWORD error) {
    return FileError(what + " " + path + ": " + system_message(error));
}

}  // namespace

OutputFile OutputFile::create(const std::string& path, Temporary temporary) {
    return create(TargetFolder::open(directory_of(path)), path, temporary);
}

OutputFile OutputFile::create(const std::shared_ptr<TargetFolder>& folder, const std::string& path,
                              Temporary temporary) {
    OutputFile file = make(folder, path, temporary);
    stop_here_for_test(TestStop::after_temporary);
    return file;
}

OutputFile OutputFile::create_in(const std::string& directory, Temporary temporary) {
    return make(TargetFolder::open(directory), "a file in " + directory, temporary);
}

// CREATE_NEW fails on a name already in use, so a clash leads to another random name instead of
// opening someone's file. The counter starts at 0 and a clash is retried while it is below 100, so
// the 101st clash in a row throws; any other error throws at once.
OutputFile OutputFile::make(std::shared_ptr<TargetFolder> folder, std::string path, Temporary) {
    for (int attempt = 0;; ++attempt) {
        const std::string name = spare_name();
        const std::wstring temporary = wide_text(in_folder(folder->waiting_path(), name));
        // Shared for deleting, so that it can be moved into place before it is closed.
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS && attempt < 100) {
                continue;
            }
            throw system_error("cannot create", path, error);
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        if (fd < 0) {
            // No OutputFile exists yet to clean up, so the handle and the file are released here.
            // Once the descriptor is made it owns the handle, and _close() ends both.
            CloseHandle(handle);
            DeleteFileW(temporary.c_str());
            throw FileError("cannot create " + path + ": " + std::strerror(errno));
        }
        return {fd, std::move(path), std::move(folder), name};
    }
}

OutputFile OutputFile::standard_output() {
    return {1, "standard output", nullptr, ""};
}

// Does not flush: bytes still in the buffer are dropped along with an uncommitted file. The
// descriptor is closed before the name is deleted.
OutputFile::~OutputFile() {
    if (pending_ || stream_) {
        _close(fd_);
    }
    if (pending_ && !temporary_.empty()) {
        DeleteFileW(wide_text(in_folder(folder_->waiting_path(), temporary_)).c_str());
    }
}

void OutputFile::flush() {
    if (buffer_.empty()) {
        return;
    }
    if (const int error = write_with_way_out(fd_, buffer_.data(), buffer_.size(),
                                             [] { return interrupt_requests() > 0; });
        error != 0) {
        throw FileError("cannot write " + path_ + ": " + std::strerror(error));
    }
    buffer_.clear();
}

// Keeps the bytes in order without copying large blocks. With 1,000,000 bytes buffered, another
// 100,000 would pass the limit of 1,048,576, so the buffer is flushed first and then holds the
// 100,000. A block of at least the limit goes straight out; anything buffered before it has been
// flushed by then, since the sum was over the limit.
void OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > buffer_limit) {
        flush();
    }
    if (bytes.size() >= buffer_limit) {
        if (const int error = write_with_way_out(fd_, bytes.data(), bytes.size(),
                                                 [] { return interrupt_requests() > 0; });
            error != 0) {
            throw FileError("cannot write " + path_ + ": " + std::strerror(error));
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Nobody can put another file under the temporary's name while it is open without sharing
// for writing, so it is ours by construction.
void OutputFile::check_temporary_is_ours() const {}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, which is reported as
// EEXIST. temporary_ is cleared only on success, so after a failure the file is still known by its
// temporary name and another name can be tried.
int OutputFile::link_as(const std::string& name) {
    const std::string from = in_folder(folder_->waiting_path(), temporary_);
    const std::string to = in_folder(folder_->made_path(), name);
    if (MoveFileExW(wide_text(from).c_str(), wide_text(to).c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                   ? EEXIST
                   : static_cast<int>(error);
    }
    temporary_.clear();
    return 0;
}

void OutputFile::link_into_place() {
    const std::string from = in_folder(folder_->waiting_path(), temporary_);
    const std::string to = in_folder(folder_->made_path(), base_name(path_));
    const HANDLE handle = handle_of_descriptor(fd_);
    // Comes before the move, so that the contents are sent to the disk before the final name
    // refers to them.
    FlushFileBuffers(handle);
    if (MoveFileExW(wide_text(from).c_str(), wide_text(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        throw system_error("cannot write", path_, GetLastError());
    }
    temporary_.clear();
    // The moved file keeps the hidden attribute it was created with, so that is taken off under
    // the new name.
    SetFileAttributesW(wide_text(to).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void OutputFile::commit() {
    flush();
    if (!pending_) {
        return;
    }
    link_into_place();
    // Cleared before the close, so that the destructor does not close the descriptor again if
    // _close() fails and this throws. If the move itself throws, pending_ is still true and the
    // temporary gets deleted.
    pending_ = false;
    if (_close(fd_) != 0) {
        throw FileError("cannot write " + path_ + ": " + std::strerror(errno));
    }
}

// May be called again with another name after false: the buffer is empty by then and synced_ skips
// a second flush to the disk. After true the descriptor is closed, so nothing more can be written.
bool OutputFile::link_if_free(const std::string& name) {
    flush();
    if (!synced_) {
        FlushFileBuffers(handle_of_descriptor(fd_));
        synced_ = true;
    }
    const std::string to = in_folder(folder_->made_path(), base_name(name));
    const int error = link_as(base_name(name));
    if (error == 0) {
        SetFileAttributesW(wide_text(to).c_str(), FILE_ATTRIBUTE_NORMAL);
        pending_ = false;
        _close(fd_);
        return true;
    }
    if (error == EEXIST) {
        return false;
    }
    throw system_error("cannot write", name, static_cast<DWORD>(error));
}
