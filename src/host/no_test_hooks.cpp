// SPDX-License-Identifier: GPL-2.0-or-later
// The hooks of a program built to be installed: none. Whatever the environment holds, the
// program never stops itself, writes through a file without a name wherever it can, and draws
// on the processor wherever the GPU would be software, in bands only where the GPU needs them.
#include "host/test_hooks.h"

void read_test_hooks() {}

void stop_here_for_test(TestStop) {}

bool named_temporary_for_test() {
    return false;
}

bool gpu_in_software_for_test() {
    return false;
}

int look_band_rows_for_test() {
    return 0;
}

double refresh_hz_for_test() {
    return 0;
}
