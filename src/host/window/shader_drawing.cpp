// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look in the window's own OpenGL context: the picture's changed rows uploaded, the
// glow and the lines drawn when the picture changed (the lines also when the picture's height
// did), the look drawn into the picture's rectangle.
#include "host/window/shader_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/drawing/texture_rows.h"
#include "host/look/crt_model.h"
#include "host/look/crt_shader.h"
#include "host/test_hooks.h"
#include "host/window/sdl_handles.h"
#include "look_crt_frag.h"
#include "look_glow_frag.h"
#include "look_lines_frag.h"
#include "look_picture_vert.h"

namespace {

template <std::size_t size>
std::string text_of(const unsigned char (&file)[size]) {
    return {reinterpret_cast<const char*>(file), size};
}

// The first line of a compiler's log, so a failure stays one line on stderr.
std::string first_line(std::string log) {
    const std::size_t end = log.find_first_of("\r\n");
    if (end != std::string::npos) {
        log.resize(end);
    }
    while (!log.empty() && (log.back() == ' ' || log.back() == '\0')) {
        log.pop_back();
    }
    return log.empty() ? "no reason given" : log;
}

WindowError look_failure(const std::string& why) {
    return WindowError("the crt look cannot be drawn here: " + why);
}

// The quad over the viewport, as a triangle strip from the bottom left.
constexpr GLfloat quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr GLuint corner_attribute = 0;

}  // namespace

ShaderDrawing::ShaderDrawing(SDL_Window* window, bool vsync) : window_(window) {
    try {
        make_context();
        // Without vsync the picture hand-over paces the loop, as with the renderer.
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        make_programs();
        make_textures();
    } catch (...) {
        release();
        throw;
    }
}

ShaderDrawing::~ShaderDrawing() {
    release();
}

void ShaderDrawing::release() {
    if (context_ == nullptr) {
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (gl_.DeleteProgram != nullptr) {
        gl_.DeleteFramebuffers(1, &lines_target_);
        gl_.DeleteTextures(1, &lines_texture_);
        gl_.DeleteFramebuffers(1, &glow_target_);
        gl_.DeleteTextures(1, &glow_texture_);
        gl_.DeleteTextures(1, &picture_);
        gl_.DeleteBuffers(1, &corners_);
        gl_.DeleteProgram(crt_.id);
        gl_.DeleteProgram(lines_.id);
        gl_.DeleteProgram(glow_.id);
        gl_.DeleteShader(vertex_shader_);
    }
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

// OpenGL 2.1 where the desktop's GL has it (any desktop driver), else OpenGL ES 2.0: the two
// the shaders are written for. The attributes go back to SDL's defaults afterwards, so that
// SDL's renderer, made again for the sharp look, asks for what it always did.
void ShaderDrawing::make_context() {
    struct Version {
        int profile, major, minor;
    };
    for (const Version version : {Version{0, 2, 1}, Version{SDL_GL_CONTEXT_PROFILE_ES, 2, 0}}) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, version.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, version.minor);
        context_ = SDL_GL_CreateContext(window_);
        if (context_ != nullptr) {
            es_ = version.profile == SDL_GL_CONTEXT_PROFILE_ES;
            break;
        }
    }
    const std::string why = SDL_GetError();
    SDL_GL_ResetAttributes();
    if (context_ == nullptr) {
        throw look_failure("no OpenGL 2.1 or OpenGL ES 2.0 context (" + why + ")");
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        throw look_failure(std::string("cannot use the OpenGL context (") + SDL_GetError() + ")");
    }
    std::string missing;
    gl_ = load_gl_functions(missing);
    if (!missing.empty()) {
        gl_ = GlFunctions();
        throw look_failure("the OpenGL driver has no " + missing);
    }
    const auto* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    name_ = std::string(es_ ? "opengles2" : "opengl") + " crt shaders" +
            (renderer != nullptr ? std::string(" (") + renderer + ")" : "");
}

GLuint ShaderDrawing::compile(GLenum kind, const std::string& source, const char* file) {
    // The same files as the page's WebGL: only the first lines differ. The #line makes a
    // compiler's message count the file's own lines (GLSL 1.20 numbers the line after it one
    // more than the directive says, GLSL ES 1.00 as it says).
    const std::string text =
        std::string(es_ ? "#version 100\nprecision highp float;\n" : "#version 120\n") +
        crt_shader_definitions() + (es_ ? "#line 1\n" : "#line 0\n") + source;
    const GLuint shader = gl_.CreateShader(kind);
    const GLchar* lines = text.c_str();
    gl_.ShaderSource(shader, 1, &lines, nullptr);
    gl_.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        GLint length = 0;
        gl_.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        gl_.GetShaderInfoLog(shader, length, nullptr, log.data());
        gl_.DeleteShader(shader);
        throw look_failure(std::string(file) + " does not compile: " + first_line(log));
    }
    return shader;
}

ShaderDrawing::Program ShaderDrawing::link(const std::string& fragment, const char* file) {
    const GLuint fragment_shader = compile(GL_FRAGMENT_SHADER, fragment, file);
    Program program;
    program.id = gl_.CreateProgram();
    gl_.AttachShader(program.id, vertex_shader_);
    gl_.AttachShader(program.id, fragment_shader);
    gl_.BindAttribLocation(program.id, corner_attribute, "corner");
    gl_.LinkProgram(program.id);
    gl_.DeleteShader(fragment_shader);  // kept by the program as long as it is attached
    GLint linked = GL_FALSE;
    gl_.GetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        GLint length = 0;
        gl_.GetProgramiv(program.id, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        gl_.GetProgramInfoLog(program.id, length, nullptr, log.data());
        gl_.DeleteProgram(program.id);
        throw look_failure(std::string(file) + " does not link: " + first_line(log));
    }
    gl_.UseProgram(program.id);
    gl_.Uniform1i(gl_.GetUniformLocation(program.id, "picture"), 0);
    gl_.Uniform1i(gl_.GetUniformLocation(program.id, "glow"), 1);
    gl_.Uniform1i(gl_.GetUniformLocation(program.id, "lines"), 2);
    program.target_size = gl_.GetUniformLocation(program.id, "target_size");
    program.strength = gl_.GetUniformLocation(program.id, "strength");
    program.target_height = gl_.GetUniformLocation(program.id, "target_height");
    program.first_row = gl_.GetUniformLocation(program.id, "first_row");
    program.lines_rows = gl_.GetUniformLocation(program.id, "lines_rows");
    return program;
}

void ShaderDrawing::make_programs() {
    vertex_shader_ = compile(GL_VERTEX_SHADER, text_of(look_picture_vert), "picture.vert");
    glow_ = link(text_of(look_glow_frag), "glow.frag");
    lines_ = link(text_of(look_lines_frag), "lines.frag");
    crt_ = link(text_of(look_crt_frag), "crt.frag");
    gl_.GenBuffers(1, &corners_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, corners_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl_.EnableVertexAttribArray(corner_attribute);
    gl_.VertexAttribPointer(corner_attribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Every texture 8 bits a channel, read pixel by pixel (nearest, never beyond the edge): the
// shaders take each picture pixel whole. Row 0 of the picture is the texture's first. The
// picture's and the glow's are 320 x 200; the lines' is made at the picture's height.
void ShaderDrawing::make_textures() {
    for (GLuint* texture : {&picture_, &glow_texture_, &lines_texture_}) {
        gl_.GenTextures(1, texture);
        gl_.BindTexture(GL_TEXTURE_2D, *texture);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, screen_width, screen_height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, nullptr);
    }
    gl_.GenFramebuffers(1, &glow_target_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, glow_target_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glow_texture_, 0);
    const GLenum status = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw look_failure("the glow's texture cannot be drawn into");
    }
    gl_.GenFramebuffers(1, &lines_target_);
    GLint texture_size = 0;
    GLint viewport_size[2] = {0, 0};
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &texture_size);
    gl_.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_size);
    max_rows_ = std::min(texture_size, viewport_size[1]);
    if (const int band = look_band_rows_for_test(); band > 0) {
        max_rows_ = std::min(max_rows_, band);
    }
    if (max_rows_ < 1) {
        throw look_failure("the OpenGL driver gives no texture size");
    }
    // Rows of 320 RGBA pixels are 1280 bytes: any alignment holds.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.Disable(GL_BLEND);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_SCISSOR_TEST);
}

// As the renderer's path: with the same colours as before, only the runs of rows that changed
// go to the texture, and the glow is drawn again only when something did.
void ShaderDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    SDL_GL_MakeCurrent(window_, context_);
    const auto started = std::chrono::steady_clock::now();
    bool changed = false;
    if (colours_.update(picture) || !have_picture_ || showing_span_) {
        upload_rows(picture, 0, screen_height);
        changed = true;
    } else {
        for_each_changed_run(picture.pixels, uploaded_, [&](std::size_t first, std::size_t end) {
            upload_rows(picture, first, end);
            changed = true;
        });
    }
    uploaded_ = picture.pixels;
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    showing_span_ = false;
    if (changed) {
        draw_glow();
        lines_drawn_for_ = 0;
    }
    redraw(layout);
}

void ShaderDrawing::draw_span(const SpanPictures& span, const Layout& layout) {
    if (span.count == 0) {
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    const auto started = std::chrono::steady_clock::now();
    if (!showing_span_ || !have_picture_) {
        span_colours_.forget();
    }
    bool changed = false;
    if (span_colours_.set(span)) {
        upload_span_rows(0, screen_height);
        changed = true;
    } else {
        for_each_marked_run(span_colours_.changed(), [&](std::size_t first, std::size_t end) {
            upload_span_rows(first, end);
            changed = true;
        });
    }
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    showing_span_ = true;
    if (changed) {
        draw_glow();
        lines_drawn_for_ = 0;
    }
    redraw(layout);
}

void ShaderDrawing::upload_span_rows(std::size_t first, std::size_t end) {
    const std::span<const std::uint32_t, frame_buffer_size> argb = span_colours_.argb();
    for (std::size_t at = first * screen_width; at < end * screen_width; ++at) {
        const std::uint32_t word = argb[at];
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 16),
                                       static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word), 255};
        std::memcpy(&rows_[at], bytes, sizeof bytes);  // R, G, B, A in memory, as rgba_words
    }
    gl_.BindTexture(GL_TEXTURE_2D, picture_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), screen_width,
                      static_cast<GLsizei>(end - first), GL_RGBA, GL_UNSIGNED_BYTE,
                      rows_.data() + first * screen_width);
}

void ShaderDrawing::upload_rows(const StoredPicture& picture, std::size_t first, std::size_t end) {
    const std::array<std::uint32_t, dac_entries>& rgba = colours_.rgba_words();
    for (std::size_t at = first * screen_width; at < end * screen_width; ++at) {
        rows_[at] = rgba[picture.pixels[at]];
    }
    gl_.BindTexture(GL_TEXTURE_2D, picture_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), screen_width,
                      static_cast<GLsizei>(end - first), GL_RGBA, GL_UNSIGNED_BYTE,
                      rows_.data() + first * screen_width);
}

void ShaderDrawing::draw_glow() {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, glow_target_);
    gl_.Viewport(0, 0, screen_width, screen_height);
    gl_.UseProgram(glow_.id);
    gl_.Uniform2f(glow_.target_size, screen_width, screen_height);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, picture_);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShaderDrawing::draw_lines(int target_height, int first, int rows) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, lines_target_);
    if (rows != lines_rows_) {
        gl_.BindTexture(GL_TEXTURE_2D, lines_texture_);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, screen_width, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                 lines_texture_, 0);
        if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
            throw look_failure("the lines' texture cannot be drawn into at " +
                               std::to_string(rows) + " rows");
        }
        lines_rows_ = rows;
    }
    gl_.Viewport(0, 0, screen_width, rows);
    gl_.UseProgram(lines_.id);
    gl_.Uniform2f(lines_.target_size, screen_width, static_cast<GLfloat>(rows));
    gl_.Uniform1f(lines_.target_height, static_cast<GLfloat>(target_height));
    gl_.Uniform1f(lines_.first_row, static_cast<GLfloat>(first));
    gl_.Uniform1f(lines_.strength, static_cast<GLfloat>(crt::look_strength(target_height)));
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, glow_texture_);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, picture_);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShaderDrawing::render(const Layout& layout) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    gl_.Viewport(0, 0, width, height);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (!have_picture_) {
        return;
    }
    const Rect& target = layout.target;
    // A picture taller than a texture can be is drawn in bands of rows, each band's lines
    // first; a picture drawn in one band keeps its lines until it or its height changes.
    const int band = std::min(target.h, max_rows_);
    for (int first = 0; first < target.h; first += band) {
        const int rows = std::min(band, target.h - first);
        if (band < target.h || lines_drawn_for_ != target.h) {
            draw_lines(target.h, first, band);
            lines_drawn_for_ = band < target.h ? 0 : target.h;
        }
        // GL counts rows from the bottom.
        gl_.Viewport(target.x, height - target.y - first - rows, target.w, rows);
        gl_.UseProgram(crt_.id);
        gl_.Uniform2f(crt_.target_size, static_cast<GLfloat>(target.w), static_cast<GLfloat>(rows));
        gl_.Uniform1f(crt_.lines_rows, static_cast<GLfloat>(band));
        gl_.Uniform1f(crt_.strength, static_cast<GLfloat>(crt::look_strength(target.h)));
        gl_.ActiveTexture(GL_TEXTURE2);
        gl_.BindTexture(GL_TEXTURE_2D, lines_texture_);
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

void ShaderDrawing::redraw(const Layout& layout) {
    SDL_GL_MakeCurrent(window_, context_);
    render(layout);
    SDL_GL_SwapWindow(window_);
}

// Read from the buffer just drawn, before it is shown: GL's rows bottom up, R, G, B, A bytes.
Capture ShaderDrawing::capture(const Layout& layout) {
    SDL_GL_MakeCurrent(window_, context_);
    render(layout);
    Capture capture;
    SDL_GL_GetDrawableSize(window_, &capture.width, &capture.height);
    const auto width = static_cast<std::size_t>(capture.width);
    const auto height = static_cast<std::size_t>(capture.height);
    std::vector<std::uint8_t> bytes(width * height * 4);
    gl_.ReadPixels(0, 0, capture.width, capture.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    capture.pixels.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = bytes.data() + (height - 1 - y) * width * 4;
        std::uint32_t* to = capture.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x, from += 4) {
            to[x] =
                0xFF000000u | std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
        }
    }
    return capture;
}
