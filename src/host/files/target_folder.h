// SPDX-License-Identifier: GPL-2.0-or-later
// The folder a recording goes to, held by a descriptor from the start: whatever is moved or
// linked into its place while the recording runs, the result lands in the folder that was there
// when it started. Folders still missing are made only when the finished file is put in place,
// so a run that is killed leaves none behind; until then its file waits in the nearest folder
// that exists, which is on the same file system.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TargetFolder {
  public:
    // `directory`, or the nearest existing folder on the way to it when some are missing; a link
    // to a folder on the way is followed once, here. Throws FileError with the user's line when
    // a part is not a folder or new files cannot be made there.
    static std::shared_ptr<TargetFolder> open(const std::string& directory);

    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;
    // Closes the folders; those it made go again, deepest first, unless keep() was called or
    // something was put in them (the pictures of a sequence cut short stay).
    ~TargetFolder();

    const std::string& name() const { return directory_; }
    // Where a file can be made now, before the missing folders exist.
    int waiting() const { return fds_.front(); }
    // Whether every folder on the way exists already.
    bool complete() const;
    // The folder itself, the missing ones made first (once; safe on any thread).
    int made();
    // The recording is complete: the folders made stay.
    void keep();
    // True at the first call alone (safe on any thread): the first file made here looks for the
    // temporary files that runs which ended without cleaning up (kill -9, a power cut) left.
    bool first_file() { return !swept_.exchange(true); }

    // The same two folders by name, where the system holds no folder by a descriptor (Windows,
    // whose waiting() and made() are 0).
    const std::string& waiting_path() const { return existing_; }
    std::string made_path();

  private:
    TargetFolder(std::string directory, int existing, std::vector<std::string> missing);

    std::string directory_;
    std::string existing_;  // by name: the nearest existing folder (Windows)
    std::mutex mutex_;
    std::vector<int> fds_;              // the nearest existing folder, then each one made
    std::vector<std::string> missing_;  // the names still to make, outermost first
    std::vector<bool> ours_;            // for each of missing_ made so far: made by us
    bool keep_ = false;
    std::atomic<bool> swept_{false};
};
