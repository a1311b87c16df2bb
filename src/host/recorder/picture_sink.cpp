// Holding a picture beyond its retrace.
#include "host/recorder/picture_sink.h"

#include <algorithm>

void HeldPicture::hold(const Picture& picture) {
    number = picture.number;
    std::copy(picture.pixels.begin(), picture.pixels.end(), pixels.begin());
    std::copy(picture.dac.begin(), picture.dac.end(), dac.begin());
    dac_version = picture.dac_version;
}

Picture HeldPicture::view() const {
    return {.number = number, .pixels = pixels, .dac = dac, .dac_version = dac_version};
}
