// SPDX-License-Identifier: GPL-2.0-or-later
// Where the fault-injection run (tests/faults) takes hold of the program. Each hook is switched
// on by an environment variable that main reads once, at the start, and nothing reads later:
//
//   STARSCROLL_TEST_STOP_AFTER_TEMPORARY  stop (SIGSTOP) once a recording's file is made, before
//       a byte is written, so the run can look at the folder or swap the temporary name for a link
//   STARSCROLL_TEST_STOP_BEFORE_DRAIN  stop once every picture is made, before the recording
//       waits for its encoders, so the run can interrupt that wait
//   STARSCROLL_TEST_NAMED_TEMPORARY  record through a named temporary file, as on a file system
//       without O_TMPFILE
//   STARSCROLL_TEST_GPU_IN_SOFTWARE  let the window draw through the GPU's path even where the
//       GPU is the processor's (Xvfb's llvmpipe), so that path can be read back without a GPU
//   STARSCROLL_TEST_LOOK_BAND_ROWS=N  draw the CRT look's shaders in bands of at most N device
//       rows, as a GPU whose textures are smaller than the picture is tall has them drawn
//   STARSCROLL_TEST_REFRESH_HZ=R  give the window a display refreshing R times a second on a
//       clock of its own, as no virtual X server has one (nor vsync to follow)
//
// Left unset they change nothing. Only a tree built with STARSCROLL_TEST_HOOKS (those that build
// the tests) has them; in a program built to be installed, no_test_hooks.cpp makes these do
// nothing.
#pragma once

enum class TestStop { after_temporary, before_drain };

// Reads the variables above; call first thing in main, before any thread starts.
void read_test_hooks();

// Stops the process here (SIGSTOP) when the run asked for this point; the run continues it.
void stop_here_for_test(TestStop point);

// Whether recordings go through a named temporary file even where O_TMPFILE works.
bool named_temporary_for_test();

// Whether the window takes the GPU's path where the processor would draw it anyway.
bool gpu_in_software_for_test();

// The most device rows the CRT look's shaders may draw at once, or 0 for the GPU's own limit.
int look_band_rows_for_test();

// The refresh rate the window's display is to have, or 0 for the display's own.
double refresh_hz_for_test();
