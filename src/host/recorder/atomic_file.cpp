// A file without a name, written, then linked into place: a reader never sees a half-written
// file, and nobody can slip another file under a name we write through.
#include "host/recorder/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/interrupt_requests.h"
#include "host/output.h"

namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// A recording's writes end on an interrupt instead of waiting for a reader that takes nothing.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    return write_with_way_out(fd, data, size, [] { return interrupt_requests() > 0; });
}

// A short name in `directory` that is free now; a name of the target's own plus a suffix could
// be too long for a legal target name.
std::string spare_name(const std::string& directory) {
    static thread_local std::minstd_rand random(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = directory + "/.intro-";
    for (int i = 0; i < 10; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

// Tests reach the fallback of file systems without O_TMPFILE through this.
bool named_temporary_forced() {
    return std::getenv("INTRO_TEST_NAMED_TEMPORARY") != nullptr;
}

constexpr std::size_t buffer_limit = 1 << 20;

}  // namespace

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    OutputFile file = OutputFile::create(path);
    file.write(bytes);
    file.commit();
}

std::string check_writable_directory(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return describe("cannot record into", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot record into " + directory + ": not a directory";
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return describe("cannot record into", directory, errno);
    }
    return {};
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

OutputFile::OutputFile(int fd, std::string path, std::string temporary, bool file)
    : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary)), pending_(file) {
    buffer_.reserve(buffer_limit);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      pending_(other.pending_),
      buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
    other.temporary_.clear();
    other.pending_ = false;
}

OutputFile OutputFile::create(const std::string& path) {
    const std::string directory = directory_of(path);
    int fd = -1;
    if (!named_temporary_forced()) {
        fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw RecordError(describe("cannot create a file in", directory, errno));
        }
    }
    std::string temporary;
    if (fd < 0) {
        temporary = directory + "/.intro-XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            throw RecordError(describe("cannot create", temporary, errno));
        }
        make_ordinary_file(fd);
    }
    OutputFile file(fd, path, temporary, true);
    stop_here_for_test("INTRO_TEST_STOP_AFTER_TEMPORARY");
    return file;
}

OutputFile OutputFile::standard_output() {
    return OutputFile(STDOUT_FILENO, "standard output", "", false);
}

OutputFile::~OutputFile() {
    if (pending_) {
        ::close(fd_);
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }
}

void OutputFile::flush() {
    if (buffer_.empty()) {
        return;
    }
    if (const int error = write_all(fd_, buffer_.data(), buffer_.size()); error != 0) {
        throw RecordError(describe("cannot write", path_, error));
    }
    buffer_.clear();
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > buffer_limit) {
        flush();
    }
    if (bytes.size() >= buffer_limit) {
        if (const int error = write_all(fd_, bytes.data(), bytes.size()); error != 0) {
            throw RecordError(describe("cannot write", path_, error));
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::write(const std::string& text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::link_into_place() {
    if (!temporary_.empty()) {
        // The name was ours to write under; it is renamed only if it still is our file, so a
        // link someone swapped in is refused rather than put in place.
        struct stat ours {};
        struct stat named {};
        if (::fstat(fd_, &ours) != 0 || ::lstat(temporary_.c_str(), &named) != 0 ||
            ours.st_dev != named.st_dev || ours.st_ino != named.st_ino) {
            throw RecordError("cannot write " + path_ + ": its temporary file " + temporary_ +
                              " was replaced by someone else");
        }
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            throw RecordError(describe("cannot write", path_, errno));
        }
        temporary_.clear();
        return;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return;
    }
    if (errno != EEXIST) {
        throw RecordError(describe("cannot write", path_, errno));
    }
    // An existing file is replaced in one step: the new one gets a spare name first.
    for (int attempt = 0;; ++attempt) {
        const std::string spare = spare_name(directory_of(path_));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, spare.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST && attempt < 100) {
                continue;
            }
            throw RecordError(describe("cannot write", path_, errno));
        }
        if (::rename(spare.c_str(), path_.c_str()) != 0) {
            const int error = errno;
            ::unlink(spare.c_str());
            throw RecordError(describe("cannot write", path_, error));
        }
        return;
    }
}

void OutputFile::commit() {
    flush();
    if (!pending_) {
        return;
    }
    link_into_place();
    pending_ = false;
    if (::close(fd_) != 0) {
        throw RecordError(describe("cannot write", path_, errno));
    }
}
