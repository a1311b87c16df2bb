// SPDX-License-Identifier: GPL-2.0-or-later
// Reading just enough of an ELF file to know it is whole and this build's: its header, its
// program headers and its notes.
#include "host/recorder/video/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool read_at(int fd, void* into, std::size_t size, std::uint64_t offset) {
    const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    return got >= 0 && static_cast<std::size_t>(got) == size;
}

bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

std::string hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The GNU build ID among the notes of one PT_NOTE segment, or "".
std::string build_id_in(const std::vector<std::uint8_t>& notes) {
    std::size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr note{};
        std::memcpy(&note, notes.data() + at, sizeof note);
        at += sizeof note;
        const std::size_t name_size = (std::size_t{note.n_namesz} + 3) & ~std::size_t{3};
        const std::size_t id_size = (std::size_t{note.n_descsz} + 3) & ~std::size_t{3};
        if (name_size > notes.size() - at || id_size > notes.size() - at - name_size) {
            return {};
        }
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(notes.data() + at, "GNU", 4) == 0) {
            return hex(notes.data() + at + name_size, note.n_descsz);
        }
        at += name_size + id_size;
    }
    return {};
}

// Empty when the file is a whole shared object of this machine with the build ID `build_id`.
std::string check_contents(int fd, std::uint64_t file_size, std::string_view build_id) {
    Elf64_Ehdr header{};
    if (!read_at(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        return "is not a shared object of this machine";
    }
    const std::uint64_t headers_size = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (!within(header.e_phoff, headers_size, file_size) ||
        !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, file_size)) {
        return "is cut short";
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!read_at(fd, segments.data(), headers_size, header.e_phoff)) {
        return "is cut short";
    }
    std::string found;
    for (const Elf64_Phdr& segment : segments) {
        // A part the loader maps beyond the file's end would fault when it is touched.
        if (!within(segment.p_offset, segment.p_filesz, file_size)) {
            return "is cut short";
        }
        if (segment.p_type == PT_NOTE && found.empty() && segment.p_filesz <= 65536) {
            std::vector<std::uint8_t> notes(segment.p_filesz);
            if (read_at(fd, notes.data(), notes.size(), segment.p_offset)) {
                found = build_id_in(notes);
            }
        }
    }
    if (found != build_id) {
        return "is not this build's video module";
    }
    return {};
}

}  // namespace

ModuleFile open_module_file(const std::string& path, uid_t owner, std::string_view build_id) {
    ModuleFile module;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        module.found = errno != ENOENT && errno != ENOTDIR;
        module.problem = path + ": " + std::strerror(errno);
        return module;
    }
    module.found = true;
    struct stat status {};
    std::string problem;
    if (::fstat(fd, &status) != 0) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = "is not a regular file";
    } else if (status.st_uid != 0 && status.st_uid != owner) {
        problem = "belongs to user " + std::to_string(status.st_uid) +
                  ", neither root nor the program's owner";
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        problem = "may be changed by others than its owner";
    } else {
        problem = check_contents(fd, static_cast<std::uint64_t>(status.st_size), build_id);
    }
    if (!problem.empty()) {
        ::close(fd);
        module.problem = path + " " + problem;
        return module;
    }
    module.fd = fd;
    return module;
}
