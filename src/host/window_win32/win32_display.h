// SPDX-License-Identifier: GPL-2.0-or-later
// The live display on Windows: one Win32 window (or, for the screensaver, one on every monitor,
// or a child of the preview window it is given), each drawn by the processor's drawing into a
// DIB section. Keys reach the intro as the scan codes Windows reports with them.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/drawing/processor_drawing.h"
#include "host/live/live_display.h"
#include "host/options.h"

// Where the display's windows go.
enum class Win32Placement {
    window,         // an ordinary window, on the desktop (fullscreen with --fullscreen)
    every_monitor,  // the screensaver: a topmost window covering each monitor
    preview,        // the screensaver's preview: a child filling the given window
};

class Win32Display final : public LiveDisplay {
  public:
    Win32Display(const Options& options, Win32Placement placement, HWND parent = nullptr);
    ~Win32Display() override;
    Win32Display(const Win32Display&) = delete;
    Win32Display& operator=(const Win32Display&) = delete;

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override;
    bool show(const StoredPicture& picture) override;
    void hand_back() override;

  private:
    struct Surface {
        HWND window = nullptr;
        std::unique_ptr<ProcessorDrawing> drawing;
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l);
    void key(WPARAM virtual_key, LPARAM flags, bool down);
    void make_window(const RECT& area, DWORD style, DWORD extended, HWND parent);
    Layout layout_of(HWND window) const;
    void redraw(HWND window);
    void toggle_fullscreen();
    void switch_look();
    void save_screenshot();
    void set_title(const std::wstring& text);
    void show_note(const std::wstring& text);
    void end_the_saver();

    Options options_;
    Win32Placement placement_;
    HWND parent_;
    std::vector<Surface> surfaces_;
    const StoredPicture* on_screen_ = nullptr;
    std::vector<std::uint8_t> typed_;
    UserRequests requests_;
    bool fullscreen_ = false;
    WINDOWPLACEMENT windowed_{};
    POINT first_pointer_{-1, -1};
    bool saver_ended_ = false;
    std::wstring title_;
    std::wstring note_;
    std::chrono::steady_clock::time_point note_until_{};
};
