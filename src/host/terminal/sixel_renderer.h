// SPDX-License-Identifier: GPL-2.0-or-later
// The picture as sixels, encoded by chafa. Sixels are drawn at the screen's own pixel size,
// so the picture is first enlarged, pixel by pixel, to exactly the fitted cells' pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/renderer.h"
#include "platform/emulated/dac_colours.h"

class SixelRenderer final : public Renderer {
  public:
    SixelRenderer();
    ~SixelRenderer() override;
    SixelRenderer(const SixelRenderer&) = delete;
    SixelRenderer& operator=(const SixelRenderer&) = delete;

    void resize(const TerminalGeometry& geometry) override;
    void draw(const StoredPicture& picture, std::string& out) override;

  private:
    struct Chafa;
    Chafa* chafa_;
    CellArea area_;
    int width_px_ = 0;
    int height_px_ = 0;
    bool clear_ = true;
    DacColours colours_;
    std::vector<int> source_column_;  // for each screen pixel column, its picture column
    std::vector<int> source_row_;
    std::vector<std::uint8_t> rgba_;
};

// For each of `size` screen pixels, the picture pixel (of `source_size`) that covers it.
std::vector<int> nearest_sources(int size, int source_size);
