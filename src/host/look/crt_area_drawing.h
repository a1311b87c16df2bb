// SPDX-License-Identifier: GPL-2.0-or-later
// One area of a picture drawn with the CRT look, from the tables of the target's size and the
// picture's light: any part of it can be drawn alone, the same colours a whole picture gives
// there. What it keeps is the scratch of the device rows it draws, so each thread that draws
// beside others needs one of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/look/crt_light.h"
#include "host/look/crt_picture_light.h"
#include "host/look/crt_size_tables.h"

// A rectangle of the target, in its own device pixels.
struct CrtArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class CrtAreaDrawing {
  public:
    // Writes the pixels of `area` as ARGB (0xFFRRGGBB words), the area's top left pixel at
    // `out`, each row `pitch` bytes after the one before; `light` is of a picture set for
    // `tables`.
    void draw(const CrtSizeTables& tables, const CrtPictureLight& light, void* out,
              std::size_t pitch, const CrtArea& area);

  private:
    void draw_plain_row(const CrtSizeTables& tables, const CrtPictureLight& light,
                        const CrtSizeTables::RowTaps& taps, std::uint32_t* words,
                        const CrtArea& area, int first_column, int end_column);

    std::vector<crt::Light> line_;     // one device row's light per picture column
    std::vector<std::uint8_t> black_;  // per picture column of the line: no light
};
