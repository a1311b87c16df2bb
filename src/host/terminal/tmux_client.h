// SPDX-License-Identifier: GPL-2.0-or-later
// tmux asked to draw its clients' screens again, for what it cannot know was drawn over them:
// a picture passed through it and left outside its pane when the pane shrank.
#pragma once

// Runs `tmux refresh-client` (the server of this pane, from TMUX) and waits for it a moment at
// most; false when it could not be run or did not finish in time (it is ended then).
bool redraw_tmux_clients();
