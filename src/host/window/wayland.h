// SPDX-License-Identifier: GPL-2.0-or-later
// What the window asks of a Wayland compositor before SDL connects to it, in one place, since
// only here are libwayland's names in scope.
#pragma once

#include <SDL.h>

#include <string>

// Sends libwayland's own messages (such as a missing XDG_RUNTIME_DIR) to a log of ours, so that
// a failure is told in the program's one line alone. Call before SDL's video starts.
void quiet_wayland_messages();

// Whether SDL can open a window on the compositor that WAYLAND_DISPLAY names: "" when it can,
// else why not, to follow "no display found: ". Connects once and goes again.
std::string wayland_compositor_problem();

// Whether the compositor of `window` closed its connection (it ended or was killed); false on
// another video driver. Nothing can be drawn or handed back then.
bool wayland_connection_lost(SDL_Window* window);
