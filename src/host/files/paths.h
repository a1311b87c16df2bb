// SPDX-License-Identifier: GPL-2.0-or-later
// Names of files, taken apart.
#pragma once

#include <string>

// The folder a file name is in: "." for a bare name, "/" for one right under the root.
std::string directory_of(const std::string& path);
