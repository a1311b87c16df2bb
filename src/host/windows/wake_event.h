// SPDX-License-Identifier: GPL-2.0-or-later
// The live display's wake on Windows: an event (a HANDLE), set by wake_display() and by every
// stop request, which the window's message wait watches beside its queue.
#pragma once

// The auto-reset event; nullptr until install_interrupt_handlers() made it.
void* wake_event();
