// SPDX-License-Identifier: GPL-2.0-or-later
// The folders on the way to a recording's target: the missing ones are made, and taken away
// again, when still empty, if the recording fails; the last must take new files.
#pragma once

#include <string>
#include <vector>

class MadeDirectories {
  public:
    MadeDirectories() = default;
    MadeDirectories(const MadeDirectories&) = delete;
    MadeDirectories& operator=(const MadeDirectories&) = delete;
    // Removes the folders it made, deepest first, unless keep() was called; a folder that holds
    // something (the pictures of a sequence cut short) stays.
    ~MadeDirectories();

    // Makes every missing folder of `directory`, one after the other, as `mkdir -p` does; an
    // existing one (or a link to one) is used as it is. Empty when done, else a line for the user.
    std::string make(const std::string& directory);
    // The recording is complete: the folders stay.
    void keep() { made_.clear(); }

  private:
    std::vector<std::string> made_;  // deepest first
};

// Empty when `directory` exists and files can be made in it, else a line for the user.
std::string check_writable_directory(const std::string& directory);
