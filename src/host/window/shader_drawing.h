// SPDX-License-Identifier: GPL-2.0-or-later
// The GPU's path for the CRT look: SDL's renderer has no shaders, so the window gets an OpenGL
// context of its own (OpenGL 2.1, or OpenGL ES 2.0) and draws the look's three passes from the
// shared shaders (src/host/look/shaders): the picture's glow into a 320 x 200 texture; each
// picture column's light in each device row (beams and glow, the heavy part) into a 320 x H
// texture; then one fragment per device pixel of the picture's rectangle, which only spreads
// those columns over the device columns and adds the mask.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/drawing/picture_drawing.h"
#include "host/drawing/span_colours.h"
#include "host/window/gl_functions.h"
#include "platform/emulated/dac_colours.h"

class ShaderDrawing final : public PictureDrawing {
  public:
    // Makes the context on `window`, which must have been made for OpenGL, and the shaders.
    // Throws WindowError, in one line, when either cannot be had.
    ShaderDrawing(SDL_Window* window, bool vsync);
    ShaderDrawing(const ShaderDrawing&) = delete;
    ShaderDrawing& operator=(const ShaderDrawing&) = delete;
    ~ShaderDrawing() override;

    void draw(const StoredPicture& picture, const Layout& layout) override;
    // The look over the span's light: its colours, encoded for the display as a picture's
    // are, go to the picture's texture, which the passes decode to light again.
    void draw_span(const SpanPictures& span, const Layout& layout) override;
    void redraw(const Layout& layout) override;
    // The context keeps its textures; the next picture is uploaded whole all the same.
    void recreate_textures() override { have_picture_ = false; }
    bool set_look(Look look) override { return look == Look::crt; }
    Capture capture(const Layout& layout) override;
    std::string name() const override { return name_; }
    std::chrono::steady_clock::duration upload_time() const override { return upload_time_; }

  private:
    struct Program {
        GLuint id = 0;
        GLint target_size = -1;
        GLint strength = -1;
        GLint target_height = -1;
        GLint first_row = -1;
        GLint lines_rows = -1;
    };

    void make_context();
    void make_programs();
    GLuint compile(GLenum kind, const std::string& source, const char* file);
    Program link(const std::string& fragment, const char* file);
    void make_textures();
    // Rows `first` to just before `end` of the picture into its texture.
    void upload_rows(const StoredPicture& picture, std::size_t first, std::size_t end);
    void upload_span_rows(std::size_t first, std::size_t end);
    void draw_glow();
    // The lines texture `rows` high (remade when that changes), then the lines of the picture's
    // device rows `first` to `first + rows` into it.
    void draw_lines(int target_height, int first, int rows);
    void render(const Layout& layout);
    void release();

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    GlFunctions gl_;
    bool es_ = false;  // an OpenGL ES context, whose shaders start differently
    std::string name_;
    GLuint vertex_shader_ = 0;
    Program glow_;
    Program lines_;
    Program crt_;
    GLuint corners_ = 0;  // the quad's vertex buffer
    GLuint picture_ = 0;
    GLuint glow_texture_ = 0;
    GLuint glow_target_ = 0;  // the framebuffer object that draws into glow_texture_
    GLuint lines_texture_ = 0;
    GLuint lines_target_ = 0;
    int lines_rows_ = 0;  // the lines texture's height
    // The most rows a texture and a viewport can have here: a taller picture is drawn in bands.
    int max_rows_ = 0;
    // The picture height the lines texture holds the whole of, or 0 when it must be drawn again.
    int lines_drawn_for_ = 0;
    bool have_picture_ = false;
    // The indexes in the picture's texture, so that only the rows that change are uploaded.
    std::array<std::uint8_t, frame_buffer_size> uploaded_{};
    std::array<std::uint32_t, frame_buffer_size> rows_{};  // the converted rows on their way
    DacColours colours_;
    SpanColours span_colours_;
    bool showing_span_ = false;  // the picture's texture holds a span's colours
    std::chrono::steady_clock::duration upload_time_{};
};
