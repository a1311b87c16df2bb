// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a thread where the system may refuse one (a limit on processes, little memory for
// its stack): the refusal becomes an error with the user's line instead of ending the program.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// A thread the system would not start; what() is the line the user sees.
class ThreadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The line for threads the system would not start; `what` names their work for the user ("the
// encoders"), `why` is the system's or the library's word for it.
inline std::string threads_refused(const char* what, const std::string& why) {
    return std::string("cannot start ") + what + ": the system allows no more threads (" + why +
           ")";
}

// A std::thread, or a std::jthread (which joins as it goes, for helpers that must not outlive a
// failure to start the next one).
template <typename Thread = std::thread, typename Work>
Thread start_thread(const char* what, Work&& work) {
    try {
        return Thread(std::forward<Work>(work));
    } catch (const std::system_error& refused) {
        throw ThreadError(threads_refused(what, refused.code().message()));
    }
}
