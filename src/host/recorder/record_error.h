// SPDX-License-Identifier: GPL-2.0-or-later
// A recording that cannot be made (an encoder that fails, an intro that ends too early); what()
// is the line the user sees. A file that cannot be written is a FileError
// (host/files/output_file.h).
#pragma once

#include <stdexcept>

class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
