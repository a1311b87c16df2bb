// SPDX-License-Identifier: GPL-2.0-or-later
// The picture through the kitty graphics protocol: the 320 x 200 pixels themselves, compressed,
// placed over the fitted cells, so the terminal scales them and every pixel keeps its colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/renderer.h"
#include "platform/emulated/dac_colours.h"

class KittyRenderer final : public Renderer {
  public:
    static constexpr std::size_t chunk_size = 4096;  // base64 bytes per escape, as kitty wants

    void resize(const TerminalGeometry& geometry) override;
    void draw(const StoredPicture& picture, std::string& out) override;
    void clean_up(std::string& out) override;

    const CellArea& area() const { return area_; }

  private:
    TerminalGeometry geometry_;
    CellArea area_;
    bool clear_ = true;
    DacColours colours_;
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> last_rgb_;  // what is on the screen
    std::vector<std::uint8_t> compressed_;
    std::string encoded_;
    std::string image_;
};

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size);
