// SPDX-License-Identifier: GPL-2.0-or-later
// Files in tests: reading one whole, listing a folder, a fresh folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The whole file at `path`; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// The names of the files in `folder`, sorted.
std::vector<std::string> files_in(const std::filesystem::path& folder);

// A new, empty folder in the temporary directory, named after `prefix`, the running test and
// this process, so that tests running side by side never share one.
std::filesystem::path fresh_test_folder(const std::string& prefix);

}  // namespace test_support
