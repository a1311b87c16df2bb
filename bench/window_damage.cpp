// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program under the X server of $DISPLAY and watches its window through the X Damage
// extension: the time from exec to the first picture that is not all black, then the pictures
// that reached the window in a span of seconds (one picture: the damage of one request to the
// server, however many rectangles it came in), the program's CPU and peak memory.
//
// Usage: window_damage SETTLE_S SPAN_S command [arguments...]
// Prints `pid`, `first_picture_ms`, `pictures`, `seconds`, `cpu_pct`, `peak_mib` and `window`
// lines, then ends the program (its whole process group).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// User and system seconds of a live process, all its threads.
double process_cpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the command's name: state, then twelve more fields, utime and stime last.
    std::size_t at = text.rfind(')') + 2;
    double ticks = 0;
    for (int field = 0; field < 13 && at < text.size(); ++field) {
        const std::size_t end = text.find(' ', at);
        if (field == 11 || field == 12) {
            ticks += std::stod(text.substr(at, end - at));
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double peak_mib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

// The process a window says it belongs to, or 0.
long window_pid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) {
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &left, &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

bool any_colour(Display* display, Window window, const XRectangle& area) {
    XImage* image =
        XGetImage(display, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool coloured = false;
    for (int y = 0; y < image->height && !coloured; ++y) {
        for (int x = 0; x < image->width && !coloured; ++x) {
            coloured = (XGetPixel(image, x, y) & 0xFFFFFFu) != 0;
        }
    }
    XDestroyImage(image);
    return coloured;
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;  // a window gone between its map and our look at it
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_damage SETTLE_S SPAN_S command [arguments...]\n");
        return 2;
    }
    const double settle = std::atof(argv[1]);
    const double span = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0;
    int damage_error = 0;
    if (display == nullptr || XDamageQueryExtension(display, &damage_event, &damage_error) == 0) {
        std::fprintf(stderr, "window_damage: no X server with the Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point exec_at = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::execvp(argv[3], argv + 3);
        ::_exit(127);
    }
    std::printf("pid %d\n", child);
    std::fflush(stdout);

    Window watched = None;
    Damage damage = None;
    double first_picture = -1;
    long pictures = 0;
    Clock::time_point counting_from{};
    double cpu_from = 0;
    const Clock::time_point give_up = exec_at + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(settle + 30));
    Clock::time_point ends{};
    bool counting = false;
    Time first_moment = 0;
    const auto span_ms = static_cast<Time>(span * 1000);
    bool on_server_clock = false;
    while (true) {
        const Clock::time_point now = Clock::now();
        if (!counting && watched != None && seconds_between(exec_at, now) >= settle) {
            counting = true;
            counting_from = now;
            cpu_from = process_cpu(child);
            // Later than the span itself: the pictures end it, on the server's clock.
            ends = now + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(span + 5));
        }
        if ((counting && now >= ends) || (!counting && now >= give_up)) {
            break;
        }
        if (XPending(display) == 0) {
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            ::poll(&readable, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && watched == None) {
            const Window window = event.xmap.window;
            XWindowAttributes attributes{};
            const long owner = window_pid(display, window);
            if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.width > 100 &&
                (owner == 0 || owner == child)) {
                watched = window;
                damage = XDamageCreate(display, window, XDamageReportRawRectangles);
            }
        } else if (event.type == damage_event + XDamageNotify) {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (first_picture < 0 && any_colour(display, watched, notify.area)) {
                first_picture = seconds_between(exec_at, Clock::now()) * 1000;
            }
            // The rectangles of one request come as events of which all but the last say
            // that more follow: one picture, one put. The span is counted on the server's
            // clock, so that when this program is late to read the events does not count.
            const bool picture_done = notify.more == False;
            if (picture_done && counting) {
                if (pictures == 0) {
                    first_moment = notify.timestamp;
                } else if (notify.timestamp - first_moment >= span_ms) {
                    on_server_clock = true;
                    break;
                }
                ++pictures;
            }
        }
    }
    const Clock::time_point stopped = Clock::now();
    if (counting) {
        const double wall = seconds_between(counting_from, stopped);
        std::printf("first_picture_ms %.1f\n", first_picture);
        std::printf("pictures %ld\nseconds %.3f\n", pictures, on_server_clock ? span : wall);
        std::printf("cpu_pct %.2f\n", 100 * (process_cpu(child) - cpu_from) / wall);
        std::printf("peak_mib %.1f\n", peak_mib(child));
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, watched, &attributes) != 0) {
            std::printf("window %d x %d\n", attributes.width, attributes.height);
        }
    }
    if (damage != None) {
        XDamageDestroy(display, damage);
    }
    XCloseDisplay(display);
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!counting) {
        std::fprintf(stderr, "window_damage: %s showed no window\n", argv[3]);
        return 1;
    }
    return 0;
}
