// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows tests' eyes, run under Wine beside the program: it watches the program's window
// from outside, as a user's screen shows it, and plays the screensaver settings' part.
//   window_probe pace PROGRAM ARGS...  starts the program, times every change of its window's
//                                      picture until it ends; prints their rate and its status
//   window_probe preview SCREENSAVER   makes a preview window, runs SCREENSAVER /p on it, checks
//                                      that it is drawn into and that the saver ends with it
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double refresh_hz = 25'175'000.0 / (800.0 * 449.0);

double seconds_now() {
    static const double frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

PROCESS_INFORMATION start(const std::wstring& command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
        std::fprintf(stderr, "window_probe: cannot start %ls (error %lu)\n", command.c_str(),
                     GetLastError());
        std::exit(1);
    }
    return process;
}

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK match(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<Search*>(search);  // NOLINT(performance-no-int-to-ptr)
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == wanted->process && IsWindowVisible(window) != 0) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

// The window's client area as the screen shows it, in 32-bit pixels.
class ScreenReader {
  public:
    // All of it, or only `rows` rows across its middle (where the band scrolls every picture),
    // which is read in a fraction of the time.
    std::vector<std::uint32_t> read(HWND window, int rows = 0) {
        RECT client{};
        GetClientRect(window, &client);
        POINT corner{0, 0};
        ClientToScreen(window, &corner);
        const int width = client.right;
        const int height = rows > 0 && rows < client.bottom ? rows : client.bottom;
        corner.y += (client.bottom - height) / 2;
        if (width != width_ || height != height_) {
            if (bitmap_ != nullptr) {
                DeleteObject(bitmap_);
                DeleteDC(memory_);
            }
            BITMAPINFO info{};
            info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            const HDC screen = GetDC(nullptr);
            memory_ = CreateCompatibleDC(screen);
            bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
            ReleaseDC(nullptr, screen);
            SelectObject(memory_, bitmap_);
            width_ = width;
            height_ = height;
        }
        const HDC screen = GetDC(nullptr);
        BitBlt(memory_, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        const auto* pixels = static_cast<const std::uint32_t*>(bits_);
        return {pixels,
                pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)};
    }

  private:
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    int width_ = -1;
    int height_ = -1;
};

std::wstring quoted_rest(int argc, wchar_t** argv, int from) {
    std::wstring line;
    for (int i = from; i < argc; ++i) {
        line += (line.empty() ? L"\"" : L" \"") + std::wstring(argv[i]) + L"\"";
    }
    return line;
}

// The rate the pictures came at, from the times they were seen to change: the frequency near the
// nominal one at which those times line up in phase best. Pictures skipped and the lateness of
// each look (a few milliseconds, whatever the machine does meanwhile) bias it in no direction,
// and it needs no count of the pictures that assumes the rate.
double rate_of(const std::vector<double>& times) {
    double best = 0.0;
    double best_strength = -1.0;
    for (double rate = refresh_hz * 0.98; rate <= refresh_hz * 1.02; rate += 0.0002) {
        double cosines = 0.0;
        double sines = 0.0;
        for (const double time : times) {
            const double phase = 2.0 * 3.14159265358979323846 * rate * (time - times.front());
            cosines += std::cos(phase);
            sines += std::sin(phase);
        }
        const double strength = cosines * cosines + sines * sines;
        if (strength > best_strength) {
            best_strength = strength;
            best = rate;
        }
    }
    return best;
}

int pace(int argc, wchar_t** argv) {
    PROCESS_INFORMATION process = start(quoted_rest(argc, argv, 2));
    Search search{process.dwProcessId, nullptr};
    for (int i = 0; i < 600 && search.found == nullptr; ++i) {
        EnumWindows(match, reinterpret_cast<LPARAM>(&search));
        Sleep(20);
    }
    if (search.found == nullptr) {
        std::fprintf(stderr, "window_probe: the program showed no window\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    ScreenReader reader;
    std::vector<std::uint32_t> last;
    std::vector<double> changes;
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        if (IsWindow(search.found) == 0) {
            break;
        }
        std::vector<std::uint32_t> now = reader.read(search.found, 16);
        const double at = seconds_now();
        if (now != last) {
            changes.push_back(at);
            last = std::move(now);
        }
    }
    WaitForSingleObject(process.hProcess, 30'000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    // The first second is the window's start, the last pictures' may be the fade's equal blacks.
    std::size_t first = 0;
    while (first < changes.size() && changes[first] - changes.front() < 1.0) {
        ++first;
    }
    const std::size_t end = changes.size() > 70 ? changes.size() - 70 : first;
    const std::vector<double> steady(changes.begin() + static_cast<std::ptrdiff_t>(first),
                                     changes.begin() + static_cast<std::ptrdiff_t>(end));
    const double span = steady.size() > 1 ? steady.back() - steady.front() : 0.0;
    std::printf("changes %zu seconds %.4f rate %.4f status %lu\n", changes.size(), span,
                steady.size() > 100 ? rate_of(steady) : 0.0, status);
    return 0;
}

LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

int preview(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    WNDCLASSW description{};
    description.lpfnWndProc = parent_procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"preview parent";
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&description);
    const HWND parent =
        CreateWindowW(L"preview parent", L"preview parent", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112,
                      nullptr, nullptr, description.hInstance, nullptr);
    const std::wstring command = L"\"" + std::wstring(argv[2]) + L"\" /p " +
                                 std::to_wstring(reinterpret_cast<std::uintptr_t>(parent));
    PROCESS_INFORMATION process = start(command);
    ScreenReader reader;
    std::size_t lit = 0;
    const double until = seconds_now() + 20.0;
    while (seconds_now() < until && lit == 0) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            DispatchMessageW(&message);
        }
        Sleep(50);
        // Lit: the band's red, or a star, anywhere in the parent's area.
        for (const std::uint32_t pixel : reader.read(parent)) {
            lit += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
        }
    }
    const bool alive = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    DWORD early = 0;
    GetExitCodeProcess(process.hProcess, &early);
    if (!alive) {
        std::printf("the screensaver ended before its preview window did (status %lu)\n", early);
        return 1;
    }
    const double closed = seconds_now();
    DestroyWindow(parent);
    const bool ended = WaitForSingleObject(process.hProcess, 10'000) == WAIT_OBJECT_0;
    std::printf("lit %zu ended %s after %.2f s\n", lit, ended ? "yes" : "no",
                seconds_now() - closed);
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
    }
    return lit > 0 && ended ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring what = argc > 1 ? argv[1] : L"";
    if (what == L"pace" && argc > 2) {
        return pace(argc, argv);
    }
    if (what == L"preview") {
        return preview(argc, argv);
    }
    std::fprintf(stderr, "usage: window_probe pace PROGRAM ARGS... | preview SCREENSAVER\n");
    return 2;
}
