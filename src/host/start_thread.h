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

// `what` names the thread's work for the user ("the encoders").
template <typename Work>
std::thread start_thread(const char* what, Work&& work) {
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error& refused) {
        throw ThreadError(std::string("cannot start ") + what +
                          ": the system allows no more threads (" + refused.code().message() + ")");
    }
}
