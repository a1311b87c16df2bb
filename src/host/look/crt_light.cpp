// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's level tables, from the model's functions.
#include "host/look/crt_light.h"

#include "host/look/crt_model.h"

namespace crt {

// Fills the tables from the model's functions on the first call and returns the same object from
// then on; the language makes a local static's initialisation safe between threads.
const LevelTables& level_tables() {
    static const LevelTables tables = [] {
        LevelTables made;
        for (std::size_t level = 0; level < made.light.size(); ++level) {
            const double light = level_light(static_cast<std::uint8_t>(level));
            made.light[level] = static_cast<float>(light);
            made.plain_light[level] = static_cast<float>((1.0 - glow_share) * light);
        }
        for (std::size_t at = 0; at < made.encode.size(); ++at) {
            // Step 65535 is light 1.0, so both ends of the range have an exact entry.
            made.encode[at] = encode_light(static_cast<double>(at) / encode_steps);
        }
        return made;
    }();
    return tables;
}

}  // namespace crt
