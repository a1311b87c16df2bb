// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp colours of a refresh's span, as motion::span_colour gives them, for the 64000
// picture pixels, and which of them changed since the last span: the light of each pixel's
// pictures blended by their time on screen, worked out once per run of DAC indexes the span's
// pictures have there (a refresh of this intro has a few dozen), not once per pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "host/drawing/span_pictures.h"
#include "platform/platform.h"

class SpanColours {
  public:
    SpanColours();

    // Works out the span's colours. Returns true when every pixel may have changed (the first
    // span, a new DAC, after forget()); else changed() marks the pixels whose colour did.
    bool set(const SpanPictures& span);
    // The next span is worked out whole.
    void forget() { previous_count_ = 0; }

    // 0xFFRRGGBB words, row after row.
    std::span<const std::uint32_t, frame_buffer_size> argb() const { return state_->argb; }
    // 1 where the last set() changed the colour, else 0.
    std::span<const std::uint8_t, frame_buffer_size> changed() const { return state_->changed; }

  private:
    // The colour of a pixel with `key`'s indexes (one byte a picture, oldest lowest).
    std::uint32_t colour(std::uint64_t key, const SpanPictures& span);

    struct State {
        std::array<std::uint32_t, frame_buffer_size> argb{};
        std::array<std::uint8_t, frame_buffer_size> changed{};
    };
    std::unique_ptr<State> state_;
    std::array<double, SpanPictures::most> weights_{};

    // Colours already worked out for this span, by key: open addressing, emptied by a new
    // generation rather than by clearing.
    struct Known {
        std::uint64_t key = 0;
        std::uint32_t generation = 0;
        std::uint32_t argb = 0;
    };
    static constexpr std::size_t known_slots = 4096;
    std::unique_ptr<std::array<Known, known_slots>> known_;
    std::uint32_t generation_ = 0;
    std::size_t known_count_ = 0;

    // The last span, eight pixels a word: their indexes in its oldest picture, and a bit for each
    // pixel whose index was that one in every picture of the span. Where this span has the same
    // index in all its pictures too, under the same DAC, the colour is the DAC's, as it was.
    struct Previous {
        std::array<std::uint64_t, frame_buffer_size / 8> indexes{};
        std::array<std::uint8_t, frame_buffer_size / 8> uniform{};
    };
    std::unique_ptr<Previous> previous_;
    std::uint64_t previous_dac_version_ = 0;  // of all the last span's pictures
    std::size_t previous_count_ = 0;          // 0: none to build on
};
