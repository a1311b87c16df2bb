// The picture in Unicode half blocks: every cell shows two pixels of a coarser picture, the
// upper one as the foreground of "▀" and the lower one as its background. Only the cells that
// differ from the last picture drawn are sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/renderer.h"
#include "platform/emulated/dac_colours.h"

enum class ColourDepth { truecolor, indexed_256 };

class SymbolsRenderer final : public Renderer {
  public:
    explicit SymbolsRenderer(ColourDepth depth) : depth_(depth) {}

    void resize(const TerminalGeometry& geometry) override;
    void draw(const StoredPicture& picture, std::string& out) override;

    const CellArea& area() const { return area_; }

  private:
    static constexpr std::uint32_t unknown = 0xFFFFFFFF;  // no colour drawn there yet
    struct Cell {
        std::uint32_t top = unknown;
        std::uint32_t bottom = unknown;
        bool operator==(const Cell&) const = default;
    };

    void sample(const StoredPicture& picture);
    void append_colours(std::string& out, std::uint32_t foreground, std::uint32_t background);

    ColourDepth depth_;
    int terminal_columns_ = 0;
    CellArea area_;
    bool clear_ = true;
    // Source columns and rows each half-cell pixel takes its colour from.
    std::vector<int> column_edges_;
    std::vector<int> row_edges_;
    std::vector<std::uint8_t> sampled_;  // palette index of each half-cell pixel
    std::vector<Cell> drawn_;
    DacColours colours_;
    // Derived from the DAC when it changes: what each index is sent as, and its weight.
    std::array<std::uint32_t, 256> colour_of_index_{};
    std::array<int, 256> weight_of_index_{};
    std::uint32_t foreground_ = unknown;
    std::uint32_t background_ = unknown;
};

// The xterm 256-colour entry nearest to a colour (its 6 x 6 x 6 cube or its grey ramp).
std::uint8_t nearest_xterm_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
