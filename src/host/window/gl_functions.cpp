// SPDX-License-Identifier: GPL-2.0-or-later
// The look-up by name: OpenGL 2.1 has the framebuffer object's functions only through its
// extension (with the EXT suffix) unless the driver offers the newer names too.
#include "host/window/gl_functions.h"

#include <SDL.h>

namespace {

// Fills a table of OpenGL entry points by asking SDL for each one by name, and reports the first
// name that gave nothing. load_gl_functions makes one Loader over the caller's string and runs it
// on the table's members in turn; that string is the only state the look-ups share. A failed
// look-up leaves a null pointer and the rest go on, so the caller has to test the string before
// calling through the table.
class Loader {
  public:
    explicit Loader(std::string& missing) : missing_(missing) {}

    // Function is deduced from the member passed in, so the cast gives the untyped address that
    // member's own signature. A name paired with the wrong member would still compile.
    template <typename Function>
    void operator()(Function& function, const char* name, const char* other_name = nullptr) {
        function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
        // The second name is tried only when the first gives null, so a driver with both gets the
        // newer one.
        if (function == nullptr && other_name != nullptr) {
            function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(other_name));
        }
        // Only the first failure is kept, under the newer name even when both were tried: with
        // neither glGenFramebuffers nor glGenFramebuffersEXT, and nothing lacking before them, the
        // string becomes glGenFramebuffers.
        if (function == nullptr && missing_.empty()) {
            missing_ = name;
        }
    }

  private:
    std::string& missing_;
};

}  // namespace

GlFunctions load_gl_functions(std::string& missing) {
    // Loader takes an empty string to mean no failure yet, so text left from an earlier call would
    // hide the failures of this one.
    missing.clear();
    GlFunctions gl;
    Loader load(missing);
    load(gl.GetString, "glGetString");
    load(gl.GetError, "glGetError");
    load(gl.GetIntegerv, "glGetIntegerv");
    load(gl.Viewport, "glViewport");
    load(gl.ClearColor, "glClearColor");
    load(gl.Clear, "glClear");
    load(gl.Disable, "glDisable");
    load(gl.PixelStorei, "glPixelStorei");
    load(gl.ReadPixels, "glReadPixels");
    load(gl.GenTextures, "glGenTextures");
    load(gl.DeleteTextures, "glDeleteTextures");
    load(gl.BindTexture, "glBindTexture");
    load(gl.TexParameteri, "glTexParameteri");
    load(gl.TexImage2D, "glTexImage2D");
    load(gl.TexSubImage2D, "glTexSubImage2D");
    load(gl.DrawArrays, "glDrawArrays");
    load(gl.ActiveTexture, "glActiveTexture");
    load(gl.GenBuffers, "glGenBuffers");
    load(gl.DeleteBuffers, "glDeleteBuffers");
    load(gl.BindBuffer, "glBindBuffer");
    load(gl.BufferData, "glBufferData");
    load(gl.CreateShader, "glCreateShader");
    load(gl.ShaderSource, "glShaderSource");
    load(gl.CompileShader, "glCompileShader");
    load(gl.GetShaderiv, "glGetShaderiv");
    load(gl.GetShaderInfoLog, "glGetShaderInfoLog");
    load(gl.DeleteShader, "glDeleteShader");
    load(gl.CreateProgram, "glCreateProgram");
    load(gl.AttachShader, "glAttachShader");
    load(gl.BindAttribLocation, "glBindAttribLocation");
    load(gl.LinkProgram, "glLinkProgram");
    load(gl.GetProgramiv, "glGetProgramiv");
    load(gl.GetProgramInfoLog, "glGetProgramInfoLog");
    load(gl.DeleteProgram, "glDeleteProgram");
    load(gl.UseProgram, "glUseProgram");
    load(gl.GetUniformLocation, "glGetUniformLocation");
    load(gl.Uniform1i, "glUniform1i");
    load(gl.Uniform1f, "glUniform1f");
    load(gl.Uniform2f, "glUniform2f");
    load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
    load(gl.VertexAttribPointer, "glVertexAttribPointer");
    load(gl.GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
    load(gl.DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
    load(gl.BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
    load(gl.FramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT");
    load(gl.CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    return gl;
}
