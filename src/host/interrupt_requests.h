// Ctrl+C and SIGTERM, counted: the first asks the intro to leave as Esc would (with the fade),
// a second one asks to end at once. Presenters poll the count; nothing else runs in the handler.
#pragma once

#include <atomic>

// Installs the handlers for SIGINT and SIGTERM; call once, before the intro starts.
void install_interrupt_handlers();

// How many interrupt requests arrived so far.
int interrupt_requests();
