// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing frames at a rate: the sharp colours of the span, and the CRT look over its light.
#include "host/recorder/span_drawing.h"

#include <algorithm>
#include <cmath>

#include "host/look/crt_light.h"
#include "host/look/crt_model.h"
#include "host/look/motion_light.h"
#include "platform/emulated/dac_colours.h"

namespace {

// Each frame goes through SpanDrawing::draw, which picks draw_crt when the drawing holds CRT
// tables and draw_sharp otherwise; both fill words_ row after row. The sharp path blends at 320 x
// 200 through span_colours, then repeats pixels by the two index vectors that blocks and square
// fill. The CRT path blends the pictures' light into a scratch Light and weighs it with tables
// built once per size. Those tables are const and shared between copies, while words_ and the
// scratch belong to one object, so concurrent draws need a copy each.
constexpr int channels = 3;

// The weights of a frame's pictures, and each picture's colours.
struct FrameColours {
    std::vector<double> weights;
    std::vector<DacColours> colours;

    // Worked out once per frame, ahead of the pixel loop; each picture has its own colour table,
    // since the palette may change between pictures.
    explicit FrameColours(const SpanFrame& frame)
        : weights(frame.periods.size()), colours(frame.pictures.size()) {
        motion::share_weights(frame.periods, weights);
        for (std::size_t at = 0; at < frame.pictures.size(); ++at) {
            colours[at].update(*frame.pictures[at]);
        }
    }
};

}  // namespace

// Needs at least one picture, whose colour the others are compared with, and at most
// motion::max_shares_at_24_hz, the room in `levels`.
void span_colours(const SpanFrame& frame, std::span<std::uint32_t, frame_buffer_size> out) {
    const FrameColours frame_colours(frame);
    const std::size_t count = frame.pictures.size();
    std::array<std::uint8_t, motion::max_shares_at_24_hz> levels{};
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const std::uint32_t first = frame_colours.colours[0].argb(frame.pictures[0]->pixels[pixel]);
        bool same = true;
        // Colours are compared, not pixel values: after a palette change one value may have two
        // colours. With a single picture the loop never runs, so its colour is taken as it is.
        for (std::size_t at = 1; at < count && same; ++at) {
            same = frame_colours.colours[at].argb(frame.pictures[at]->pixels[pixel]) == first;
        }
        if (same) {
            out[pixel] = first;  // the definition's colour exactly, for every level
            continue;
        }
        std::uint32_t word = 0xFF000000U;
        for (int channel = 0; channel < channels; ++channel) {
            for (std::size_t at = 0; at < count; ++at) {
                const StoredPicture& picture = *frame.pictures[at];
                // The blend takes DAC levels, three to a palette entry: pixel value 5, channel 2
                // reads dac[17].
                levels[at] = picture.dac[std::size_t{picture.pixels[pixel]} * 3 +
                                         static_cast<std::size_t>(channel)];
            }
            const float light =
                motion::blended_level_light(frame_colours.weights, std::span(levels).first(count));
            // Encoded once, after the blend; channels 0, 1 and 2 land at bits 16, 8 and 0.
            word |= std::uint32_t{crt::encode_light(light)}
                    << (16U - 8U * static_cast<unsigned>(channel));
        }
        out[pixel] = word;
    }
}

// The CRT look at one size over any light: the model's functions (crt_model.h) with the beams'
// light over a device row tabulated against the light, which sets the beam's width, and looked
// up between the steps. The processor's tables for the window take the DAC's 64 levels; a
// span's light falls anywhere between them.
struct SpanDrawing::CrtTables {
    static constexpr int light_steps = 64;  // the table holds light_steps + 1 lights, 0 to 1

    // `first` is stored unclipped, so draw_crt tests each row against the picture. `cover` is kept
    // beside `beams` because the plain share and the glow use it without the beams' shape.
    struct Row {
        int first = 0;
        std::array<float, crt::rows_per_device_row> cover{};
        // The beams' part of the row's light per unit of light, at each step of the light.
        std::array<std::array<float, light_steps + 1>, crt::rows_per_device_row> beams{};
    };
    // Clipped to the picture when built, unlike a row, so draw_crt reads `count` entries untested.
    // `mask` belongs to the device column, not to the picture columns under it.
    struct Column {
        int first = 0;
        int count = 0;
        std::array<float, 3> cover{};
        std::array<float, channels> mask{};
    };

    CrtTables(unsigned width, unsigned height)
        : strength(crt::look_strength(static_cast<int>(height))) {
        for (unsigned y = 0; y < height; ++y) {
            const crt::Extent lines =
                crt::device_row_lines(static_cast<int>(y), static_cast<int>(height));
            Row row;
            row.first = crt::first_source_row(lines);
            for (int k = 0; k < crt::rows_per_device_row; ++k) {
                const int source = row.first + k;
                const auto at = static_cast<std::size_t>(k);
                row.cover[at] = static_cast<float>(crt::row_cover(source, lines));
                for (int step = 0; step <= light_steps; ++step) {
                    // row_light is light x (plain share + beams share); at light 1 it is the
                    // factor, and the beams' width follows the light of the step.
                    const double light = static_cast<double>(step) / light_steps;
                    const double plain = (1.0 - strength) * crt::row_cover(source, lines);
                    // Dividing by the light leaves a factor that can be interpolated. At light 0
                    // that would be 0 / 0, so a tiny light gives the value there.
                    const double whole =
                        light > 0 ? crt::row_light(light, source, lines, strength) / light
                                  : crt::row_light(1e-9, source, lines, strength) / 1e-9;
                    // The plain share does not vary with the light, so it is taken out here and
                    // draw_crt adds it back from `cover`.
                    row.beams[at][static_cast<std::size_t>(step)] =
                        static_cast<float>(whole - plain);
                }
            }
            rows.push_back(row);
        }
        for (unsigned x = 0; x < width; ++x) {
            const crt::Extent extent =
                crt::device_column_extent(static_cast<int>(x), static_cast<int>(width));
            Column column;
            // An extent from 1.5 to 2.5 gives first 1, end 3 and count 2. The bounds keep the
            // columns within 0 to 319, and three is the room in `cover`.
            column.first = std::max(0, static_cast<int>(std::floor(extent.begin)));
            const int end = std::min(int{screen_width}, static_cast<int>(std::ceil(extent.end)));
            column.count = std::min(3, end - column.first);
            for (int k = 0; k < column.count; ++k) {
                column.cover[static_cast<std::size_t>(k)] =
                    static_cast<float>(crt::column_cover(column.first + k, extent));
            }
            for (int channel = 0; channel < channels; ++channel) {
                column.mask[static_cast<std::size_t>(channel)] =
                    static_cast<float>(crt::mask_factor(static_cast<int>(x), channel, strength));
            }
            columns.push_back(column);
        }
    }

    double strength;
    std::vector<Row> rows;
    std::vector<Column> columns;
};

// Scratch for the CRT path, overwritten by each frame; `source` is computed from `span`, so `span`
// has to be blended first.
struct SpanDrawing::Light {
    motion::SpanLight span;
    crt::SourceLight source;
};

SpanDrawing::SpanDrawing(unsigned width, unsigned height)
    : width_(width), height_(height), words_(std::size_t{width} * height) {}

// Defaulted here, where Light is complete: the header only declares it, and the unique_ptr must
// see the whole type to delete it.
SpanDrawing::SpanDrawing(SpanDrawing&&) noexcept = default;
SpanDrawing& SpanDrawing::operator=(SpanDrawing&&) noexcept = default;
SpanDrawing::~SpanDrawing() = default;

// light_ stays null, so the copy makes its own at its first draw; words_ takes the size but not
// the pixels.
SpanDrawing::SpanDrawing(const SpanDrawing& other)
    : width_(other.width_),
      height_(other.height_),
      source_columns_(other.source_columns_),
      source_rows_(other.source_rows_),
      crt_(other.crt_),
      words_(other.words_.size()) {}

SpanDrawing SpanDrawing::blocks(unsigned scale_x, unsigned scale_y) {
    SpanDrawing drawing(screen_width * scale_x, screen_height * scale_y);
    for (unsigned x = 0; x < drawing.width_; ++x) {
        drawing.source_columns_.push_back(static_cast<std::uint16_t>(x / scale_x));
    }
    for (unsigned y = 0; y < drawing.height_; ++y) {
        drawing.source_rows_.push_back(static_cast<std::uint16_t>(y / scale_y));
    }
    return drawing;
}

SpanDrawing SpanDrawing::square(SquarePixels size) {
    // Scale 0 has to leave here, as the loop below divides by the scale.
    if (size.scale == 0) {
        return blocks(1, 1);
    }
    SpanDrawing drawing(size.width(), size.height());
    for (unsigned x = 0; x < drawing.width_; ++x) {
        drawing.source_columns_.push_back(static_cast<std::uint16_t>(x / size.scale));
    }
    for (unsigned y = 0; y < drawing.height_; ++y) {
        // Rows need the size's own mapping: 480 device rows over 200 picture rows are 2.4 each,
        // not a whole number.
        drawing.source_rows_.push_back(static_cast<std::uint16_t>(size.source_row(y)));
    }
    return drawing;
}

SpanDrawing SpanDrawing::crt(unsigned width, unsigned height) {
    SpanDrawing drawing(width, height);
    // The index vectors stay empty, as draw never takes the sharp path once crt_ is set.
    drawing.crt_ = std::make_shared<const CrtTables>(width, height);
    return drawing;
}

std::span<const std::uint32_t> SpanDrawing::draw(const SpanFrame& frame) {
    if (!light_) {
        light_ = std::make_unique<Light>();
    }
    if (crt_) {
        draw_crt(frame);
    } else {
        draw_sharp(frame);
    }
    return words_;
}

void SpanDrawing::draw_sharp(const SpanFrame& frame) {
    // Blending at picture size first works out each picture pixel once, however many device pixels
    // repeat it.
    std::vector<std::uint32_t> colours(frame_buffer_size);
    span_colours(frame, std::span<std::uint32_t, frame_buffer_size>(colours));
    std::uint32_t* out = words_.data();
    for (unsigned y = 0; y < height_; ++y) {
        const std::uint32_t* row = colours.data() + std::size_t{source_rows_[y]} * screen_width;
        for (unsigned x = 0; x < width_; ++x) {
            *out++ = row[source_columns_[x]];
        }
    }
}

void SpanDrawing::draw_crt(const SpanFrame& frame) {
    const std::vector<Picture> pictures = frame.views();
    motion::blend_span_light(pictures, frame.periods, light_->span);
    crt::compute_source_light(light_->span, light_->source);
    const crt::SourceLight& source = light_->source;
    const CrtTables& tables = *crt_;
    const crt::LevelTables& levels = crt::level_tables();
    const auto glow_share = static_cast<float>(crt::glow_share);
    const auto beam_strength = static_cast<float>(tables.strength);
    std::uint32_t* out = words_.data();
    for (unsigned y = 0; y < height_; ++y) {
        const CrtTables::Row& row = tables.rows[y];
        for (unsigned x = 0; x < width_; ++x) {
            const CrtTables::Column& column = tables.columns[x];
            crt::Light sum{};
            for (int c = 0; c < column.count; ++c) {
                const int picture_column = column.first + c;
                const float column_cover = column.cover[static_cast<std::size_t>(c)];
                for (int k = 0; k < crt::rows_per_device_row; ++k) {
                    const int picture_row = row.first + k;
                    if (picture_row < 0 || picture_row >= screen_height) {
                        continue;
                    }
                    const auto at = static_cast<std::size_t>(k);
                    for (int channel = 0; channel < channels; ++channel) {
                        const float light = source.light(channel, picture_row, picture_column);
                        const float glow = source.glow(channel, picture_row, picture_column);
                        // Both must be zero to skip: a pixel without light may still have glow.
                        if (light == 0.0F && glow == 0.0F) {
                            continue;
                        }
                        // The beams' factor between the two steps around the light.
                        const float place = std::clamp(light, 0.0F, 1.0F) * CrtTables::light_steps;
                        // Light 0.3 gives place 19.2: step 19, part 0.2, so 0.8 of entry 19 and
                        // 0.2 of entry 20. Light 1 gives place 64; the cap at step 63 makes part
                        // 1, so entry 64 counts whole and step + 1 stays inside the table.
                        const auto step =
                            std::min(static_cast<int>(place), CrtTables::light_steps - 1);
                        const float part = place - static_cast<float>(step);
                        const auto& beams = row.beams[at];
                        const float beam = beams[static_cast<std::size_t>(step)] * (1.0F - part) +
                                           beams[static_cast<std::size_t>(step) + 1] * part;
                        // Only the lookup is clamped: light above 1 takes the beam factor of 1 but
                        // still scales the result in full.
                        const float row_light =
                            light * ((1.0F - beam_strength) * row.cover[at] + beam);
                        sum[static_cast<std::size_t>(channel)] +=
                            column_cover *
                            ((1.0F - glow_share) * row_light + glow_share * row.cover[at] * glow);
                    }
                }
            }
            // The mask is one factor per device column and channel, so it is applied once, to the
            // finished sum.
            for (int channel = 0; channel < channels; ++channel) {
                sum[static_cast<std::size_t>(channel)] *=
                    column.mask[static_cast<std::size_t>(channel)];
            }
            *out++ = crt::encode_word(levels.encode, sum);
        }
    }
}
