// The desktop window: an SDL window and renderer, the picture as a streaming texture, the
// sharp two-step scaling and the fullscreen toggle. Lives on the main thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/window/geometry.h"
#include "host/window/sharp_scaler.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"

class DisplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the renderer drew, 0xAARRGGBB a pixel, row by row.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// SDL's handles, each destroyed with the object that owns it.
struct SdlDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlDestroy>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlDestroy>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlDestroy>;

class Display {
  public:
    // Opens the window; SDL's video subsystem must be running.
    explicit Display(const Options& options);
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display();

    // Converts and uploads the picture and shows it, unless the window cannot be seen.
    void show(const StoredPicture& picture);
    // Draws the last picture again (the window was resized or uncovered).
    void redraw();
    void toggle_fullscreen();
    bool fullscreen() const { return fullscreen_; }
    // The title says so while the intro is paused.
    void show_paused(bool paused);
    // The textures were lost with the graphics device; they come back with the next picture.
    void recreate_textures();

    // Renders the last picture once more and reads it back instead of presenting it.
    Capture capture();

    Layout layout() const;
    SDL_Window* window() const { return window_.get(); }
    std::string renderer_name() const;
    // Whether the pictures are scaled on the processor into a window-sized texture, because
    // the renderer draws in software anyway.
    bool scales_on_processor() const { return on_processor_; }
    // Time spent converting and uploading pictures.
    std::chrono::steady_clock::duration upload_time() const { return upload_time_; }

  private:
    bool visible() const;
    void draw();
    void set_icon();
    void make_prescaled(const Layout& layout);
    void use_software_renderer();
    void scale_on_processor(const Layout& layout);
    void draw_on_processor(const Layout& layout);

    Options options_;
    // Declared in the order they are made, so they go in the opposite one: textures first.
    SdlWindow window_;
    SdlRenderer renderer_;
    SdlTexture picture_;
    SdlTexture prescaled_;
    int prescaled_x_ = 0;
    int prescaled_y_ = 0;
    bool have_picture_ = false;
    bool window_manager_ = true;
    bool fullscreen_ = false;
    SDL_Rect windowed_{};  // where the window was before fullscreen, when we placed it
    bool paused_ = false;
    DacColours colours_;
    // The processor's path: the last picture, kept to scale again when the window changes.
    bool on_processor_ = false;
    SharpScaler scaler_;
    SdlTexture window_sized_;
    StoredPicture last_;
    bool window_sized_current_ = false;
    std::chrono::steady_clock::duration upload_time_{};
};
