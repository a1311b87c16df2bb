// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's handles, each destroyed with the object that owns it, and the one error of the window.
#pragma once

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What SDL was asked to do, and what it said.
inline WindowError sdl_failure(const std::string& what) {
    return WindowError(what + ": " + SDL_GetError());
}

struct SdlDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlDestroy>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlDestroy>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlDestroy>;
