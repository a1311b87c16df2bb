// SPDX-License-Identifier: GPL-2.0-or-later
// The span's colours through the definition's own formula, a few dozen times a span.
#include "host/drawing/span_colours.h"

#include <bit>
#include <cstring>

#include "host/look/crt_model.h"

namespace {

// Copied with memcpy because the index bytes need not be aligned for a 64-bit load; `word` must be
// below frame_buffer_size / 8.
std::uint64_t word_at(const StoredPicture& picture, std::size_t word) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, picture.pixels.data() + word * 8, sizeof eight);
    return eight;
}

// Where the pixel `byte` of a word read from memory lies in it.
constexpr int shift_of(std::size_t byte) {
    // Keeps bit n of every mask on the nth pixel from the left, whatever the byte order: pixel 1
    // sits at bit 8 on a little-endian machine, at bit 48 on a big-endian one.
    return static_cast<int>(std::endian::native == std::endian::little ? byte * 8 : (7 - byte) * 8);
}

// A bit for each of the eight pixels whose bytes are equal in `a` and `b`.
std::uint8_t equal_bytes(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t differ = a ^ b;
    std::uint8_t equal = 0;
    for (std::size_t byte = 0; byte < 8; ++byte) {
        if (((differ >> shift_of(byte)) & 0xFFU) == 0) {
            equal = static_cast<std::uint8_t>(equal | (1U << byte));
        }
    }
    return equal;
}

}  // namespace

// The tables come to over 400 KB, so they live on the heap. make_unique zeroes them, which leaves
// every known slot at generation 0, never a current one.
SpanColours::SpanColours()
    : state_(std::make_unique<State>()),
      known_(std::make_unique<std::array<Known, known_slots>>()),
      previous_(std::make_unique<Previous>()) {}

// Looks the key up among this span's colours, or blends it channel by channel and stores it. The
// shift by 52 leaves 12 bits, a slot from 0 to 4095.
std::uint32_t SpanColours::colour(std::uint64_t key, const SpanPictures& span) {
    // Fibonacci hashing; the table is far larger than the keys of a span.
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 52);
    // Past half full the table is neither searched nor filled: further keys are worked out each
    // time, and probing can always end at a stale slot.
    if (known_count_ < known_slots / 2) {
        for (;; slot = (slot + 1) % known_slots) {
            Known& known = (*known_)[slot];
            if (known.generation != generation_) {
                break;
            }
            if (known.key == key) {
                return known.argb;
            }
        }
    }
    std::array<std::uint8_t, SpanPictures::most> levels{};
    const std::span<const double> weights(weights_.data(), span.count);
    std::uint32_t argb = 0xFF000000U;
    for (int channel = 0; channel < 3; ++channel) {
        for (std::size_t at = 0; at < span.count; ++at) {
            const auto index = static_cast<std::size_t>((key >> (at * 8)) & 0xFFU);
            levels[at] = span.pictures[at]->dac[index * 3 + static_cast<std::size_t>(channel)];
        }
        const float light =
            motion::blended_level_light(weights, std::span(levels.data(), span.count));
        // Red goes to bit 16, green to bit 8, blue to bit 0.
        argb |= std::uint32_t{crt::encode_light(light)} << (16 - 8 * channel);
    }
    if (known_count_ < known_slots / 2) {
        (*known_)[slot] = {key, generation_, argb};
        ++known_count_;
    }
    return argb;
}

bool SpanColours::set(const SpanPictures& span) {
    // An empty span leaves the colours, the marks and the record of the last span as they were.
    if (span.count == 0) {
        return false;
    }
    motion::share_weights(std::span<const double>(span.periods.data(), span.count),
                          std::span(weights_.data(), span.count));
    if (++generation_ == 0) {  // after four billion spans: the old marks would look new
        known_->fill({});
        generation_ = 1;
    }
    known_count_ = 0;

    const std::uint64_t dac_version = span.pictures[0]->dac_version;
    bool one_dac = true;
    for (std::size_t at = 1; at < span.count; ++at) {
        one_dac = one_dac && span.pictures[at]->dac_version == dac_version;
    }
    // Equal indexes mean equal colours only under one unchanged DAC, so otherwise no pixel may be
    // skipped.
    const bool whole = previous_count_ == 0 || !one_dac || dac_version != previous_dac_version_;

    State& state = *state_;
    Previous& previous = *previous_;
    if (!whole) {
        state.changed.fill(0);
    }
    std::array<std::uint64_t, SpanPictures::most> words;
    std::uint64_t last_key = ~std::uint64_t{0};  // neighbours often share their indexes
    std::uint32_t last_argb = 0;
    for (std::size_t word = 0; word < frame_buffer_size / 8; ++word) {
        const std::uint64_t first = word_at(*span.pictures[0], word);
        std::uint64_t differ = 0;  // a byte not 0 where some picture's index is not the first's
        words[0] = first;
        for (std::size_t at = 1; at < span.count; ++at) {
            words[at] = word_at(*span.pictures[at], word);
            differ |= words[at] ^ first;
        }
        // Both must be read before this span's values replace them.
        const std::uint64_t before = previous.indexes[word];
        const std::uint8_t was_uniform = previous.uniform[word];
        previous.indexes[word] = first;
        if (!whole && differ == 0 && was_uniform == 0xFF && first == before) {
            continue;  // most of the picture: black then, black now
        }
        // Indexes 5, 5, 7 give (5 ^ 5) | (5 ^ 7) = 2, so that pixel's bit stays clear.
        const std::uint8_t uniform = equal_bytes(differ, 0);
        previous.uniform[word] = uniform;
        // A pixel that was a blend last time is worked out again even if it is uniform now, since
        // its stored colour may differ.
        const std::uint8_t still = whole ? 0 : uniform & was_uniform & equal_bytes(first, before);
        for (std::size_t byte = 0; byte < 8; ++byte) {
            if ((still >> byte) & 1U) {
                continue;
            }
            std::uint64_t key = 0;
            for (std::size_t at = 0; at < span.count; ++at) {
                // Index 5 in the older picture and 7 in the newer make the key 0x0705; eight
                // pictures fill the word.
                key |= ((words[at] >> shift_of(byte)) & 0xFFU) << (at * 8);
            }
            if (key != last_key) {
                last_key = key;
                last_argb = colour(key, span);
            }
            const std::size_t pixel = word * 8 + byte;
            // Colours are compared, not keys: different indexes can give the same colour, which
            // needs no redrawing.
            if (!whole && last_argb != state.argb[pixel]) {
                state.changed[pixel] = 1;
            }
            state.argb[pixel] = last_argb;
        }
    }
    previous_dac_version_ = one_dac ? dac_version : 0;
    previous_count_ = span.count;
    if (whole) {
        state.changed.fill(1);
    }
    return whole;
}
