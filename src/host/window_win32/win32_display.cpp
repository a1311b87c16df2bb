// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 windows: made per-monitor DPI aware (a 4K screen gets its own pixels), their
// messages taken while the wait watches the wake event too, and each picture drawn by the
// processor into the window's DIB section, only what changed copied to the screen.
#include "host/window_win32/win32_display.h"

#include <algorithm>
#include <cstdlib>

#include "host/drawing/geometry.h"
#include "host/png/screenshot.h"
#include "host/program_name.h"
#include "host/report.h"
#include "host/window_win32/dib_pixels.h"
#include "host/window_win32/pictures_folder.h"
#include "host/windows/handles.h"
#include "host/windows/wake_event.h"
#include "host/windows/wide_text.h"

namespace {

constexpr wchar_t window_class[] = L"" PROGRAM_NAME;
constexpr std::uint8_t extended_prefix = 0xE0;
constexpr std::uint8_t release_bit = 0x80;
// How far the pointer may wander before the screensaver takes it for the user's hand, not a
// table's tremble.
constexpr int pointer_slack = 4;

// Windows 10's per-monitor awareness, asked for by name: older systems have not the call.
void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto set_context = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set_context == nullptr ||
        set_context(pointer_from<HANDLE>(static_cast<std::uintptr_t>(-4))) == 0) {
        SetProcessDPIAware();
    }
}

void register_class() {
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.hInstance = GetModuleHandleW(nullptr);
    description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow;
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    description.lpszClassName = window_class;
    description.lpfnWndProc = DefWindowProcW;  // replaced per window, with its display
    if (RegisterClassExW(&description) == 0) {
        throw WindowError("cannot make the window: " + system_message(GetLastError()));
    }
    registered = true;
}

// The first window's client area: the largest multiple of 320 x 240 that leaves a tenth of the
// monitor's work area free, on the monitor the pointer is on.
RECT first_window_area(const Options& options) {
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    int width = 0;
    int height = 0;
    if (options.geometry) {
        width = options.geometry->width;
        height = options.geometry->height;
    } else {
        const int multiple =
            initial_window_multiple(work.right - work.left, work.bottom - work.top);
        width = 320 * multiple;
        height = 240 * multiple;
    }
    RECT area{0, 0, width, height};
    AdjustWindowRectEx(&area, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const int outer_width = area.right - area.left;
    const int outer_height = area.bottom - area.top;
    const int left =
        work.left + std::max(0, static_cast<int>((work.right - work.left - outer_width) / 2));
    const int top =
        work.top + std::max(0, static_cast<int>((work.bottom - work.top - outer_height) / 2));
    return {left, top, left + outer_width, top + outer_height};
}

BOOL CALLBACK add_monitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
    pointer_from<std::vector<RECT>*>(static_cast<std::uintptr_t>(list))->push_back(*area);
    return TRUE;
}

}  // namespace

Win32Display::Win32Display(const Options& options, Win32Placement placement, HWND parent)
    : options_(options), placement_(placement), parent_(parent), title_(wide_text(PROGRAM_NAME)) {
    become_dpi_aware();
    register_class();
    switch (placement) {
        case Win32Placement::window:
            make_window(first_window_area(options), WS_OVERLAPPEDWINDOW, 0, nullptr);
            if (options.fullscreen) {
                toggle_fullscreen();
            }
            break;
        case Win32Placement::every_monitor: {
            std::vector<RECT> monitors;
            EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
            for (const RECT& monitor : monitors) {
                make_window(monitor, WS_POPUP, WS_EX_TOPMOST, nullptr);
            }
            ShowCursor(FALSE);
            break;
        }
        case Win32Placement::preview:
            // Drawn straight into the window given, which is another program's: a child window
            // of ours in it would stay blank under Wine, which shows no other process's child.
            surfaces_.push_back({parent, std::make_unique<ProcessorDrawing>(
                                             std::make_unique<DibPixels>(parent), options.look)});
            break;
    }
}

Win32Display::~Win32Display() {
    hand_back();
}

void Win32Display::make_window(const RECT& area, DWORD style, DWORD extended, HWND parent) {
    const HWND window = CreateWindowExW(extended, window_class, title_.c_str(), style, area.left,
                                        area.top, area.right - area.left, area.bottom - area.top,
                                        parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        throw WindowError("cannot make the window: " + system_message(GetLastError()));
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    surfaces_.push_back({window, std::make_unique<ProcessorDrawing>(
                                     std::make_unique<DibPixels>(window), options_.look)});
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

LRESULT CALLBACK Win32Display::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = pointer_from<Win32Display*>(
        static_cast<std::uintptr_t>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    return self != nullptr ? self->handle(window, message, w, l)
                           : DefWindowProcW(window, message, w, l);
}

LRESULT Win32Display::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    const bool saver = placement_ == Win32Placement::every_monitor;
    switch (message) {
        case WM_CLOSE:
            ++requests_.closes;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            redraw(window);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the drawing paints the letterbox itself
        case WM_SIZE:
            redraw(window);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = pointer_from<const RECT*>(static_cast<std::uintptr_t>(l));
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (saver) {
                end_the_saver();
                return 0;
            }
            // Alt+F4 closes as the close button does.
            if (w == VK_F4 && (GetKeyState(VK_MENU) & 0x8000) != 0) {
                break;
            }
            key(w, l, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
            return 0;
        case WM_SYSCHAR:
        case WM_CHAR:
            return 0;  // no menu, no beep: the keys went to the intro already
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (saver) {
                end_the_saver();
            }
            return 0;
        case WM_MOUSEMOVE:
            if (saver) {
                const POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
                if (first_pointer_.x < 0) {
                    first_pointer_ = at;
                } else if (std::abs(at.x - first_pointer_.x) > pointer_slack ||
                           std::abs(at.y - first_pointer_.y) > pointer_slack) {
                    end_the_saver();
                }
            }
            return 0;
        case WM_SETCURSOR:
            if (saver && LOWORD(l) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, w, l);
}

// The first key, click or real move ends the screensaver with the fade; the rest are one
// request already.
void Win32Display::end_the_saver() {
    if (!saver_ended_) {
        saver_ended_ = true;
        ++requests_.closes;
    }
}

void Win32Display::key(WPARAM virtual_key, LPARAM flags, bool down) {
    const bool repeat = down && (flags & (1 << 30)) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The window's own keys never reach the intro.
    if (virtual_key == VK_F11 || (virtual_key == VK_RETURN && alt)) {
        if (down && !repeat) {
            toggle_fullscreen();
        }
        return;
    }
    if (virtual_key == VK_F6) {
        if (down && !repeat) {
            switch_look();
        }
        return;
    }
    // PrintScreen comes as its release alone.
    if (virtual_key == VK_SNAPSHOT || (virtual_key == VK_F5 && control)) {
        if (virtual_key == VK_SNAPSHOT ? !down : down && !repeat) {
            save_screenshot();
        }
        return;
    }
    if (virtual_key == VK_PAUSE) {
        if (down && !repeat) {
            requests_.pause = true;
        }
        return;
    }
    // Windows hands over the PC's own set-1 code with each key, and whether it is extended.
    const auto code = static_cast<std::uint8_t>((flags >> 16) & 0x7F);
    if (code == 0) {
        return;
    }
    if ((flags & (1 << 24)) != 0) {
        typed_.push_back(extended_prefix);
    }
    typed_.push_back(down ? code : static_cast<std::uint8_t>(code | release_bit));
}

UserRequests Win32Display::take_events(const Waiting& waiting, KeyQueue& keys) {
    HANDLE wake = wake_event();
    const DWORD timeout = static_cast<DWORD>(waiting.timeout.count());
    MsgWaitForMultipleObjectsEx(wake != nullptr ? 1 : 0, &wake, timeout, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            ++requests_.closes;
            continue;
        }
        DispatchMessageW(&message);
        if (!typed_.empty()) {
            keys.type(typed_);
            typed_.clear();
        }
        if (requests_.pause) {
            break;  // the keys after Pause belong to the pause
        }
    }
    if (placement_ == Win32Placement::preview && IsWindow(parent_) == 0) {
        requests_.closes += 2;  // the preview's window went: nobody is watching
    }
    if (placement_ == Win32Placement::window) {
        const bool noted = std::chrono::steady_clock::now() < note_until_;
        set_title(waiting.paused ? wide_text(PROGRAM_NAME " (paused: any key goes on)")
                  : noted        ? note_
                                 : wide_text(PROGRAM_NAME));
    }
    const UserRequests taken = requests_;
    requests_ = {};
    return taken;
}

// For four seconds, as the title says what the look is or where a screenshot went.
void Win32Display::show_note(const std::wstring& text) {
    note_ = text;
    note_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    set_title(text);
}

void Win32Display::set_title(const std::wstring& text) {
    if (text != title_) {
        title_ = text;
        for (const Surface& surface : surfaces_) {
            SetWindowTextW(surface.window, title_.c_str());
        }
    }
}

Layout Win32Display::layout_of(HWND window) const {
    RECT client{};
    GetClientRect(window, &client);
    return layout_for(std::max(1, static_cast<int>(client.right)),
                      std::max(1, static_cast<int>(client.bottom)), options_.aspect,
                      options_.integer_scale);
}

void Win32Display::redraw(HWND window) {
    for (const Surface& surface : surfaces_) {
        if (surface.window == window) {
            surface.drawing->redraw(layout_of(window));
        }
    }
}

bool Win32Display::show(const StoredPicture& picture) {
    for (const Surface& surface : surfaces_) {
        if (placement_ == Win32Placement::preview) {
            surface.drawing->recreate_textures();  // its owner may have painted over any of it
        }
        surface.drawing->draw(picture, layout_of(surface.window));
    }
    on_screen_ = &picture;
    return true;
}

// Fullscreen on the window's own monitor, and back to where it was.
void Win32Display::toggle_fullscreen() {
    if (placement_ != Win32Placement::window || surfaces_.empty()) {
        return;
    }
    const HWND window = surfaces_.front().window;
    if (!fullscreen_) {
        windowed_.length = sizeof windowed_;
        GetWindowPlacement(window, &windowed_);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrW(window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetWindowPlacement(window, &windowed_);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    fullscreen_ = !fullscreen_;
    redraw(window);
}

void Win32Display::switch_look() {
    options_.look = options_.look == Look::sharp ? Look::crt : Look::sharp;
    for (const Surface& surface : surfaces_) {
        surface.drawing->set_look(options_.look);
        surface.drawing->redraw(layout_of(surface.window));
    }
    if (placement_ == Win32Placement::window) {
        show_note(wide_text(options_.look == Look::crt ? PROGRAM_NAME ": crt look"
                                                       : PROGRAM_NAME ": sharp look"));
    }
}

// Into the Pictures folder, told on stderr and in the title (stderr is out of sight when the
// desktop started the program); a failure is told the same way, and the intro goes on.
void Win32Display::save_screenshot() {
    if (on_screen_ == nullptr) {
        return;
    }
    try {
        const ScreenshotFiles files = ::save_screenshot(on_screen_->view(), screenshot_folder());
        report_note("picture " + std::to_string(on_screen_->number) + " saved as " +
                    files.picture.string() + " and " + files.four_by_three.string());
        show_note(wide_text(PROGRAM_NAME ": saved as ") + files.picture.wstring());
    } catch (const std::exception& failure) {
        report_note(failure.what());
        show_note(wide_text(failure.what()));
    }
}

void Win32Display::hand_back() {
    for (Surface& surface : surfaces_) {
        if (placement_ != Win32Placement::preview) {  // the preview's window is not ours
            SetWindowLongPtrW(surface.window, GWLP_USERDATA, 0);
            DestroyWindow(surface.window);
        }
    }
    if (placement_ == Win32Placement::every_monitor && !surfaces_.empty()) {
        ShowCursor(TRUE);
    }
    surfaces_.clear();
}
