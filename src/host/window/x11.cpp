// SPDX-License-Identifier: GPL-2.0-or-later
// The X server through the connection SDL opened; Xlib's process-wide handlers (libX11 is the
// one SDL's X11 driver loads, so they are its too).
#include "host/window/x11.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/program_name.h"
#include "host/utf8.h"
#include "host/window/sdl_handles.h"

namespace {

// SDL's connection to the X server of `window`, or nullptr on another video driver.
::Display* x_connection(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

std::atomic<bool> destroyed{false};
std::atomic<bool> reported{false};  // every later request on it fails too; it is one close

// A request on a window that is no more: someone else destroyed it. Other errors are SDL's to
// survive, as its own handler would let it.
int on_error(::Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        destroyed.store(true);
    }
    return 0;
}

// Xlib exits after this returns, while the intro's thread runs; nothing is left to hand back
// on a display that is gone, so the program ends here.
int on_io_error(::Display*) {
    constexpr char line[] =
        PROGRAM_NAME ": the display went away (the X server closed the connection)\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(1);
}

bool watching = false;
::Display* connection = nullptr;  // SDL's, which it closes at SDL_Quit

void install() {
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

}  // namespace

bool x_server_without_gpu(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return false;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) {
            return false;
        }
    }
    return true;
}

namespace {

void set_text_property(::Display* display, Window window, Atom name, Atom type,
                       const std::string& text) {
    XChangeProperty(display, window, name, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

}  // namespace

std::string latin1_title(std::string_view utf8, char32_t highest) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // A byte that does not start a well-formed character is taken alone, as U+FFFD.
        const Utf8Character character = decode_utf8(utf8, at);
        const char32_t code = character.length == 0 ? char32_t{0xFFFD} : character.code;
        at += character.length == 0 ? 1 : character.length;
        const bool c1_control = code >= 0x80 && code <= 0x9F;
        if (code <= highest && !c1_control) {
            text += static_cast<char>(code);
        } else if (code >= 0x2010 && code <= 0x2015) {  // the hyphens and dashes, em dash too
            text += '-';
        } else {
            text += '?';
        }
    }
    return text;
}

void set_window_title(SDL_Window* window, const std::string& title) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        SDL_SetWindowTitle(window, title.c_str());
        return;
    }
    // SDL keeps a title of its own, which it puts back if it makes the window again: one it
    // cannot spoil. Ours follows on the same connection, so the server takes it last.
    SDL_SetWindowTitle(window, latin1_title(title, 0x7F).c_str());
    ::Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    set_text_property(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False),
                      XInternAtom(display, "UTF8_STRING", False), title);
    set_text_property(display, xwindow, XA_WM_NAME, XA_STRING, latin1_title(title));
    XFlush(display);
}

// An X window manager announces itself by the _NET_SUPPORTING_WM_CHECK property of the root
// window (the extended window manager hints).
bool has_window_manager(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return true;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &left, &data);
    const bool present = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return present;
}

// _NET_WM_ICON holds each icon as its width, its height and its pixels as ARGB, one after the
// other; Xlib takes 32-bit properties as longs.
void offer_x11_icons(SDL_Window* window, const std::vector<RgbaImage>& icons) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    std::vector<unsigned long> property;
    for (const RgbaImage& icon : icons) {
        property.push_back(icon.width);
        property.push_back(icon.height);
        for (std::size_t at = 0; at + 3 < icon.pixels.size(); at += 4) {
            const auto channel = [&](std::size_t index, int shift) {
                return static_cast<unsigned long>(icon.pixels[at + index]) << shift;
            };
            property.push_back(channel(3, 24) | channel(0, 16) | channel(1, 8) | channel(2, 0));
        }
    }
    ::Display* display = info.info.x11.display;
    const Atom name = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, name, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
    XFlush(display);
}

void guard_x11_faults() {
    install();
}

void watch_x11_faults(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return;
    }
    watching = true;
    connection = display;
    install();
}

void settle_x11_faults() {
    if (watching) {
        install();
        XSync(connection, False);
        watching = false;
    }
}

bool take_window_destroyed() {
    if (watching) {
        install();
    }
    return destroyed.load() && !reported.exchange(true);
}

namespace {

// Whether the request just made failed (MIT-SHM refused across machines, or a memory limit):
// its error is taken by a handler of our own for the length of one round trip.
std::atomic<bool> request_failed{false};

int note_failure(::Display*, XErrorEvent*) {
    request_failed.store(true);
    return 0;
}

bool succeeds_after_sync(::Display* display) {
    XSync(display, False);
    return !request_failed.load();
}

// What the window shows in its top left `width` x `height`, as the server has it.
Capture read_window(::Display* display, Window window, int width, int height) {
    Capture capture;
    XImage* shown = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shown == nullptr) {
        return capture;
    }
    capture.width = shown->width;
    capture.height = shown->height;
    capture.pixels.resize(static_cast<std::size_t>(shown->width) *
                          static_cast<std::size_t>(shown->height));
    for (int y = 0; y < shown->height; ++y) {
        std::uint32_t* row = capture.pixels.data() + static_cast<std::size_t>(y * shown->width);
        if (shown->bits_per_pixel == 32) {
            std::memcpy(row, shown->data + static_cast<std::ptrdiff_t>(y) * shown->bytes_per_line,
                        static_cast<std::size_t>(shown->width) * 4);
        } else {
            for (int x = 0; x < shown->width; ++x) {
                row[x] = static_cast<std::uint32_t>(XGetPixel(shown, x, y));
            }
        }
        for (int x = 0; x < shown->width; ++x) {
            row[x] |= 0xFF000000u;  // the window has no alpha: it is opaque
        }
    }
    XDestroyImage(shown);
    return capture;
}

class SharedPixels final : public WindowPixels {
  public:
    SharedPixels(WindowSizeNow size_now, ::Display* display, Window window, XVisualInfo visual)
        : size_now_(std::move(size_now)), display_(display), window_(window), visual_(visual) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        XSetGraphicsExposures(display_, gc_, False);  // no NoExpose event for each put
        completion_ = XShmGetEventBase(display_) + ShmCompletion;
    }
    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;
    ~SharedPixels() override {
        try {
            wait_until_taken();
        } catch (const WindowError&) {
            // the window goes anyway
        }
        release_image();
        XFreeGC(display_, gc_);
        XCloseDisplay(display_);
    }

    // Whether an image of the window's size can be shared at all.
    bool make_image() {
        const WindowSize size = size_now_();
        return make_image(size.width, size.height);
    }

    PixelRows pixels() override {
        wait_until_taken();
        const auto [width, height] = size_now_();
        bool kept = image_ != nullptr && image_->width == width && image_->height == height;
        if (!kept && !make_image(width, height)) {
            throw WindowError("cannot share the window's pixels with the X server");
        }
        kept = kept && !fresh_;
        fresh_ = false;
        return {image_->data, static_cast<std::size_t>(image_->bytes_per_line), image_->width,
                image_->height, kept};
    }

    void send(std::span<const Rect> areas) override {
        if (areas.empty() || image_ == nullptr) {
            return;
        }
        clip_.clear();
        int left = image_->width;
        int top = image_->height;
        int right = 0;
        int bottom = 0;
        for (const Rect& area : areas) {
            clip_.push_back({static_cast<short>(area.x), static_cast<short>(area.y),
                             static_cast<unsigned short>(area.w),
                             static_cast<unsigned short>(area.h)});
            left = std::min(left, area.x);
            top = std::min(top, area.y);
            right = std::max(right, area.x + area.w);
            bottom = std::max(bottom, area.y + area.h);
        }
        // One put of the rectangles' bounds, clipped to the rectangles themselves: the server
        // copies only those, and says so with a completion event when it is done.
        XSetClipRectangles(display_, gc_, 0, 0, clip_.data(), static_cast<int>(clip_.size()),
                           Unsorted);
        XShmPutImage(display_, window_, gc_, image_, left, top, left, top,
                     static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top),
                     True);
        XFlush(display_);
        in_flight_ = true;
    }

    Capture read_back() override {
        wait_until_taken();
        if (image_ == nullptr) {
            return {};
        }
        return read_window(display_, window_, image_->width, image_->height);
    }

    std::string name() const override { return "processor, X shared memory"; }

  private:
    // The server copies from the shared pixels after the request: they are not written again
    // until it says it is done. It has almost always long finished when the next picture comes.
    void wait_until_taken() {
        using Clock = std::chrono::steady_clock;
        const auto give_up = Clock::now() + std::chrono::seconds(5);
        while (in_flight_) {
            XEvent event;
            if (XCheckTypedEvent(display_, completion_, &event) == True || destroyed.load()) {
                in_flight_ = false;  // taken, or there is no window left to take it
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
            if (left.count() <= 0) {
                throw WindowError("the X server did not take the picture in 5 seconds");
            }
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    bool make_image(int width, int height) {
        release_image();
        if (width <= 0 || height <= 0) {
            return false;
        }
        image_ = XShmCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth),
                                 ZPixmap, nullptr, &segment_, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
        if (image_ == nullptr || image_->bits_per_pixel != 32) {
            release_image();
            return false;
        }
        const auto bytes =
            static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
        segment_.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            release_image();
            return false;
        }
        void* memory = ::shmat(segment_.shmid, nullptr, 0);
        if (reinterpret_cast<std::intptr_t>(memory) == -1) {  // shmat's failure
            ::shmctl(segment_.shmid, IPC_RMID, nullptr);
            segment_.shmid = -1;
            release_image();
            return false;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(memory);
        segment_.readOnly = False;
        request_failed.store(false);
        XSetErrorHandler(note_failure);
        const bool attached =
            XShmAttach(display_, &segment_) == True && succeeds_after_sync(display_);
        install();
        // Gone from the system as soon as both sides have let go of it, however we end.
        ::shmctl(segment_.shmid, IPC_RMID, nullptr);
        attached_ = attached;
        if (!attached) {
            release_image();
            return false;
        }
        fresh_ = true;
        return true;
    }

    void release_image() {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
            attached_ = false;
        }
        if (segment_.shmaddr != nullptr) {
            ::shmdt(segment_.shmaddr);
            segment_.shmaddr = nullptr;
        }
        segment_.shmid = -1;
        if (image_ != nullptr) {
            image_->data = nullptr;  // the shared memory, not Xlib's to free
            XDestroyImage(image_);
            image_ = nullptr;
        }
    }

    WindowSizeNow size_now_;
    ::Display* display_;
    Window window_;
    XVisualInfo visual_;
    GC gc_{};
    int completion_ = 0;
    XShmSegmentInfo segment_{.shmseg = 0, .shmid = -1, .shmaddr = nullptr, .readOnly = False};
    XImage* image_ = nullptr;
    bool attached_ = false;
    bool fresh_ = true;
    bool in_flight_ = false;
    std::vector<XRectangle> clip_;
};

// Where memory cannot be shared (a remote display, a server without MIT-SHM): the pixels in
// our own memory, each rectangle sent in a request of its own through the connection. Only for
// windows SDL did not make, which have no SDL surface to fall back on.
class PlainPixels final : public WindowPixels {
  public:
    PlainPixels(WindowSizeNow size_now, ::Display* display, Window window, XVisualInfo visual)
        : size_now_(std::move(size_now)), display_(display), window_(window), visual_(visual) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        XSetGraphicsExposures(display_, gc_, False);
    }
    PlainPixels(const PlainPixels&) = delete;
    PlainPixels& operator=(const PlainPixels&) = delete;
    ~PlainPixels() override {
        release_image();
        XFreeGC(display_, gc_);
        XCloseDisplay(display_);
    }

    PixelRows pixels() override {
        const auto [width, height] = size_now_();
        const bool kept = image_ != nullptr && image_->width == width && image_->height == height;
        if (!kept) {
            release_image();
            if (width <= 0 || height <= 0) {
                throw WindowError("the window has no pixels to draw in");
            }
            words_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            image_ = XCreateImage(display_, visual_.visual, static_cast<unsigned>(visual_.depth),
                                  ZPixmap, 0, reinterpret_cast<char*>(words_.data()),
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                  width * 4);
            if (image_ == nullptr || image_->bits_per_pixel != 32) {
                release_image();
                throw WindowError("the window's pixels are not 32-bit RGB");
            }
        }
        return {words_.data(), static_cast<std::size_t>(image_->bytes_per_line), image_->width,
                image_->height, kept};
    }

    // A round trip after the puts, so that the pictures never queue up in the connection faster
    // than the server takes them.
    void send(std::span<const Rect> areas) override {
        if (image_ == nullptr) {
            return;
        }
        for (const Rect& area : areas) {
            XPutImage(display_, window_, gc_, image_, area.x, area.y, area.x, area.y,
                      static_cast<unsigned>(area.w), static_cast<unsigned>(area.h));
        }
        XSync(display_, False);
    }

    Capture read_back() override {
        if (image_ == nullptr) {
            return {};
        }
        return read_window(display_, window_, image_->width, image_->height);
    }

    std::string name() const override { return "processor, X requests"; }

  private:
    void release_image() {
        if (image_ != nullptr) {
            image_->data = nullptr;  // words_, not Xlib's to free
            XDestroyImage(image_);
            image_ = nullptr;
        }
    }

    WindowSizeNow size_now_;
    ::Display* display_;
    Window window_;
    XVisualInfo visual_;
    GC gc_{};
    XImage* image_ = nullptr;
    std::vector<std::uint32_t> words_;
};

}  // namespace

namespace {

enum class Sharing { required, preferred };

// A connection of our own to the window's display and the window's visual, which must be 32-bit
// RGB; then its pixels shared with the server, or, where sharing is only preferred, sent.
std::unique_ptr<WindowPixels> pixels_of(const char* display_name, Window window,
                                        WindowSizeNow size_now, Sharing sharing) {
    ::Display* own = XOpenDisplay(display_name);
    if (own == nullptr) {
        return nullptr;
    }
    XWindowAttributes attributes{};
    XVisualInfo visual{};
    const bool usable = XGetWindowAttributes(own, window, &attributes) != 0 &&
                        XMatchVisualInfo(own, XScreenNumberOfScreen(attributes.screen),
                                         attributes.depth, TrueColor, &visual) != 0 &&
                        attributes.visual->red_mask == 0xFF0000u &&
                        attributes.visual->green_mask == 0xFF00u &&
                        attributes.visual->blue_mask == 0xFFu;
    if (!usable) {
        XCloseDisplay(own);
        return nullptr;
    }
    visual.visual = attributes.visual;
    if (XShmQueryExtension(own) == True) {
        auto shared = std::make_unique<SharedPixels>(size_now, own, window, visual);
        if (shared->make_image()) {
            return shared;
        }
        if (sharing == Sharing::required) {
            return nullptr;  // closes our connection
        }
        shared.reset();
        own = XOpenDisplay(display_name);
        if (own == nullptr) {
            return nullptr;
        }
    } else if (sharing == Sharing::required) {
        XCloseDisplay(own);
        return nullptr;
    }
    return std::make_unique<PlainPixels>(std::move(size_now), own, window, visual);
}

}  // namespace

std::unique_ptr<WindowPixels> x11_window_pixels(const char* display_name, unsigned long window,
                                                WindowSizeNow size_now) {
    return pixels_of(display_name, window, std::move(size_now), Sharing::preferred);
}

std::unique_ptr<WindowPixels> x11_shared_pixels(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    const auto size_now = [window] {
        WindowSize size;
        SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
        return size;
    };
    return pixels_of(DisplayString(info.info.x11.display), info.info.x11.window, size_now,
                     Sharing::required);
}
