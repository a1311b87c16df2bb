// The one line a failure leaves on stderr.
#include "host/report.h"

#include <cstdio>

int report_failure(int status, const std::string& message) {
    std::fprintf(stderr, "intro: %s\n", message.c_str());
    return status;
}
