// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF file's parts through giflib, collected in memory.
#include <gif_lib.h>

#include <string>

#include "host/recorder/gif/gif_encoder.h"
#include "host/recorder/record_error.h"

struct GifEncoder::Library {
    GifFileType* gif = nullptr;
};

namespace {

int collect(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

ColorMapObject* colour_map(const GifColours& colours) {
    std::array<GifColorType, dac_entries> entries{};
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        entries[entry] = {colours[entry].r, colours[entry].g, colours[entry].b};
    }
    return GifMakeMapObject(dac_entries, entries.data());
}

}  // namespace

GifEncoder::GifEncoder() : library_(std::make_unique<Library>()) {}

GifEncoder::~GifEncoder() {
    if (library_->gif != nullptr) {
        int error = 0;
        EGifCloseFile(library_->gif, &error);
    }
}

namespace {

void check(GifFileType* gif, int result) {
    if (result != GIF_OK) {
        throw RecordError("the GIF encoder failed: " +
                          std::string(GifErrorString(gif != nullptr ? gif->Error : 0)));
    }
}

}  // namespace

void GifEncoder::begin(unsigned width, unsigned height, const GifColours& colours) {
    int error = 0;
    library_->gif = EGifOpen(&bytes_, collect, &error);
    GifFileType* gif = library_->gif;
    if (gif == nullptr) {
        throw RecordError("the GIF encoder failed: " + std::string(GifErrorString(error)));
    }
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = colour_map(colours);
    const int result =
        EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map);
    GifFreeMapObject(map);
    check(gif, result);
    // Loop forever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
    check(gif, EGifPutExtensionBlock(gif, sizeof application, application));
    check(gif, EGifPutExtensionBlock(gif, sizeof loop, loop));
    check(gif, EGifPutExtensionTrailer(gif));
}

void GifEncoder::control(int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    delay_offset_ = bytes_.size() + 4;  // after 21 F9 04 and the flags byte
    check(library_->gif,
          EGifPutExtension(library_->gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
}

void GifEncoder::image(unsigned left, unsigned top, unsigned width, unsigned height,
                       const GifColours* local, std::span<const std::uint8_t> pixels) {
    ColorMapObject* map = local != nullptr ? colour_map(*local) : nullptr;
    const int described =
        EGifPutImageDesc(library_->gif, static_cast<int>(left), static_cast<int>(top),
                         static_cast<int>(width), static_cast<int>(height), false, map);
    if (map != nullptr) {
        GifFreeMapObject(map);
    }
    check(library_->gif, described);
    // giflib's interface predates const; it only reads the line.
    check(library_->gif, EGifPutLine(library_->gif, const_cast<GifPixelType*>(pixels.data()),
                                     static_cast<int>(pixels.size())));
}

void GifEncoder::end() {
    GifFileType* gif = library_->gif;
    library_->gif = nullptr;  // closed, and freed, whatever the result
    if (EGifCloseFile(gif, nullptr) != GIF_OK) {
        throw RecordError("the GIF encoder failed to end the file");
    }
}
