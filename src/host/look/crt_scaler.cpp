// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look on the processor: a new size's tables.
#include "host/look/crt_scaler.h"

void CrtScaler::set_size(int width, int height) {
    if (width != tables_->width() || height != tables_->height()) {
        tables_ = std::make_shared<const CrtSizeTables>(width, height);
    }
}
