#pragma once

// Where a Win32 callback or the entry point calls our code: nothing may
// unwind through the system's frames, so every exception stops here.
//
// A CFileException is shown as a box with the stop icon and its message; a
// CMemoryException or std::bad_alloc as the system-modal warning box "Out of
// memory."; anything else as a stop box with its text. Boxes go through
// AfxMessageBox (caption: the application's name).

// Shows the box for the exception in flight; call only inside a catch block.
// Never throws.
void ReportCurrentException() noexcept;

// Runs body and reports whatever it throws. Returns false when it threw.
template <class Body> bool CallGuarded(Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}
