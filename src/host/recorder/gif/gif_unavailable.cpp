// The stand-in when GIF support is switched off at build time.
#include <stdexcept>

#include "host/recorder/gif/gif_sink.h"

bool gif_built() {
    return false;
}

std::unique_ptr<PictureSink> make_gif_sink(OutputFile, std::uint64_t) {
    throw std::logic_error("GIF recording is not built");
}
