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
//
// Left unset they change nothing. Only a tree built with INTRO_TEST_HOOKS (those that build the
// tests) has them; in a program built to be installed, no_test_hooks.cpp makes these do nothing.
#pragma once

enum class TestStop { after_temporary, before_drain };

// Reads the variables above; call first thing in main, before any thread starts.
void read_test_hooks();

// Stops the process here (SIGSTOP) when the run asked for this point; the run continues it.
void stop_here_for_test(TestStop point);

// Whether recordings go through a named temporary file even where O_TMPFILE works.
bool named_temporary_for_test();
