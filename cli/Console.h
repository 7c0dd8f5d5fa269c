#pragma once

#include "cli/CommandLineStyle.h"

#include <cstdio>
#include <string>
#include <vector>

// The little of the console that differs between systems. Only
// Console-posix.cpp and Console-win32.cpp see the system's headers.

// The arguments that follow the program's name, as UTF-8 on every system
// (on Windows taken from the wide command line, not the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The conventions of the system's command lines beyond the common ones.
CommandLineStyle SystemCommandLineStyle();

// True when stream is a terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// True when stream is a pipe: its reader may show what is written there on
// a terminal later (korvex-cli card | tee log).
bool IsPipe(std::FILE* stream);

// True while the pipe behind stream holds bytes that its reader has not
// taken; false once it has, for anything but a pipe, and on Windows, whose
// pipes do not tell their writing end.
bool PipeHoldsUnread(std::FILE* stream);

// The width of the terminal behind stream in columns; 80 when unknown.
int TerminalColumns(std::FILE* stream);

// The columns a terminal gives the character: 2 for East Asian wide and full
// width ones, 0 for combining marks and other characters that take none, 1
// for the rest (by wcwidth on POSIX, the system's character types on
// Windows).
int CharacterColumns(char32_t character);

// Writes UTF-8 text to stream and flushes it. A Windows console gets it as
// wide characters, so that every name shows; files and pipes get the bytes.
// Returns why the text could not all be written ("No space left on device"),
// empty when it was. (A pipe without a reader raises SIGPIPE on POSIX, whose
// default ends the program before this returns.)
std::string WriteText(std::FILE* stream, const std::string& text);

// Writes text's bytes to stream as they are and flushes it: the whole of
// WriteText for files and pipes, shared by both systems. Returns as
// WriteText does.
std::string WriteBytes(std::FILE* stream, const std::string& text);
