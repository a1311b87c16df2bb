// SPDX-License-Identifier: GPL-2.0-or-later
// Reading just enough of an ELF file to know it is whole, this build's and undamaged: its
// header, its program headers, its notes and what the loader maps.
#include "host/recorder/video/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

void add_bytes(const std::uint8_t* bytes, std::size_t size, std::uint64_t& hash) {
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3U;
    }
}

// FNV-1a over the bytes of the file from `offset` to `end` that lie past the ELF header,
// continuing from `hash`: enough to notice damage; who may change the file at all is the owner
// check's to say.
bool add_to_checksum(int fd, std::uint64_t offset, std::uint64_t end, std::uint64_t& hash) {
    offset = std::max<std::uint64_t>(offset, sizeof(Elf64_Ehdr));
    std::vector<std::uint8_t> chunk(65536);
    while (offset < end) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, chunk.size()));
        if (!read_at(fd, chunk.data(), length, offset)) {
            return false;
        }
        add_bytes(chunk.data(), length, hash);
        offset += length;
    }
    return true;
}

// Empty when the file is a whole shared object of this machine with the seal `seal`.
std::string check_contents(int fd, std::uint64_t file_size, const ModuleSeal& seal) {
    const ModuleContents contents = read_module_contents(fd, file_size);
    if (!contents.problem.empty()) {
        return contents.problem;
    }
    if (contents.build_id != seal.build_id) {
        return "is not this build's video module";
    }
    if (contents.mapped_checksum != seal.mapped_checksum) {
        return "is damaged (its code is not what this build made)";
    }
    return {};
}

}  // namespace

ModuleContents read_module_contents(int fd, std::uint64_t file_size) {
    ModuleContents contents;
    Elf64_Ehdr header{};
    if (!read_at(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        contents.problem = "is not a shared object of this machine";
        return contents;
    }
    contents.problem = "is cut short";
    const std::uint64_t headers_size = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (!within(header.e_phoff, headers_size, file_size) ||
        !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, file_size)) {
        return contents;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!read_at(fd, segments.data(), headers_size, header.e_phoff)) {
        return contents;
    }
    // The header counts without where the section headers are: the loader reads none, and
    // stripping the module (as Debian's packages are) moves them.
    std::uint64_t checksum = 0xcbf29ce484222325U;
    Elf64_Ehdr mapped_header = header;
    mapped_header.e_shoff = 0;
    mapped_header.e_shentsize = 0;
    mapped_header.e_shnum = 0;
    mapped_header.e_shstrndx = 0;
    add_bytes(reinterpret_cast<const std::uint8_t*>(&mapped_header), sizeof mapped_header,
              checksum);
    for (const Elf64_Phdr& segment : segments) {
        // A part the loader maps beyond the file's end would fault when it is touched.
        if (!within(segment.p_offset, segment.p_filesz, file_size)) {
            return contents;
        }
        if (segment.p_type == PT_LOAD &&
            !add_to_checksum(fd, segment.p_offset, segment.p_offset + segment.p_filesz, checksum)) {
            return contents;
        }
        if (segment.p_type == PT_NOTE && contents.build_id.empty() && segment.p_filesz <= 65536) {
            std::vector<std::uint8_t> notes(segment.p_filesz);
            if (read_at(fd, notes.data(), notes.size(), segment.p_offset)) {
                contents.build_id = build_id_in(notes);
            }
        }
    }
    contents.problem.clear();
    contents.mapped_checksum = checksum;
    return contents;
}

ModuleFile open_module_file(const std::string& path, uid_t owner, const ModuleSeal& seal) {
    ModuleFile module;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
        problem = check_contents(fd, static_cast<std::uint64_t>(status.st_size), seal);
    }
    if (!problem.empty()) {
        ::close(fd);
        module.problem = path + " " + problem;
        return module;
    }
    module.fd = fd;
    return module;
}
