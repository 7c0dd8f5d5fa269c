#pragma once

#include <atomic>

// The user's interrupt, caught so that a job can stop cleanly instead of
// ending the program in the middle of a picture. Only Interrupt-posix.cpp and
// Interrupt-win32.cpp see the system's headers.

// From now on, an interrupt raises the returned flag and nothing else: on
// POSIX SIGINT and SIGTERM, on Windows Ctrl-C, Ctrl-Break and the closing of
// the console window. Only the first one is caught: a second one ends the
// program at once, as it would without this call, so that a stop that hangs
// can still be cut short. One that the program was started ignoring stays
// ignored. The flag lives as long as the program.
const std::atomic<bool>& CatchInterrupts();
