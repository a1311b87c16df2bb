// SPDX-License-Identifier: GPL-2.0-or-later
// The mode of the CRTC under the window's middle: its dot clock over its whole frame of dots.
#include "host/window/x11_refresh.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace {

struct FreeResources {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct FreeCrtc {
    void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};

double mode_hz(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if ((mode.modeFlags & RR_DoubleScan) != 0) {
        lines *= 2;
    }
    if ((mode.modeFlags & RR_Interlace) != 0) {
        lines /= 2;
    }
    const double dots = static_cast<double>(mode.hTotal) * lines;
    return dots > 0 ? static_cast<double>(mode.dotClock) / dots : 0.0;
}

}  // namespace

std::optional<double> x11_refresh_hz(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    ::Display* display = info.info.x11.display;
    int event_base = 0;
    int error_base = 0;
    if (XRRQueryExtension(display, &event_base, &error_base) == False) {
        return std::nullopt;
    }
    const Window root = DefaultRootWindow(display);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, root, width / 2, height / 2, &x, &y,
                          &child);
    const std::unique_ptr<XRRScreenResources, FreeResources> resources(
        XRRGetScreenResourcesCurrent(display, root));
    if (!resources) {
        return std::nullopt;
    }
    for (int at = 0; at < resources->ncrtc; ++at) {
        const std::unique_ptr<XRRCrtcInfo, FreeCrtc> crtc(
            XRRGetCrtcInfo(display, resources.get(), resources->crtcs[at]));
        if (!crtc || crtc->mode == None || x < crtc->x || y < crtc->y ||
            x >= crtc->x + static_cast<int>(crtc->width) ||
            y >= crtc->y + static_cast<int>(crtc->height)) {
            continue;
        }
        for (int mode = 0; mode < resources->nmode; ++mode) {
            if (resources->modes[mode].id == crtc->mode) {
                const double hz = mode_hz(resources->modes[mode]);
                return hz > 0 ? std::optional<double>(hz) : std::nullopt;
            }
        }
    }
    return std::nullopt;
}
