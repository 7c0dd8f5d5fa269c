#pragma once

#include "MemoryException.h"

#include <string>

// What the user is told of a failure, in the same words at every boundary
// that tells it: the dialog program's boxes and korvex-cli's lines.
struct FailureMessage {
    // Exhausted memory: a CMemoryException or std::bad_alloc, or a message
    // that could not be had for want of memory.
    bool OutOfMemory = false;
    std::string Detail; // the text of any other failure

    // kOutOfMemoryMessage for exhausted memory, otherwise Detail. Never
    // allocates.
    const char* Text() const noexcept { return OutOfMemory ? kOutOfMemoryMessage : Detail.c_str(); }
};

// The message for the exception in flight; call only inside a catch block.
// A CException gives its GetErrorMessage(), exhausted memory
// kOutOfMemoryMessage, any other std::exception its what(), anything else
// "An unknown error occurred.". Never throws.
FailureMessage CurrentFailureMessage() noexcept;

// The one line that tells the failure in flight against the path it concerns
// (call it in a catch block): the message alone when it names that very path
// already ("gone.mov was not found."), otherwise "where: message". Throws
// std::bad_alloc only when the line itself cannot be had.
std::string FailureLine(const std::string& where);
