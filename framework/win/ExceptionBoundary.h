#pragma once

// Where a Win32 callback or the entry point calls our code: nothing may
// unwind through the system's frames, so every exception stops here.
//
// The box says what CurrentFailureMessage (framework/FailureMessage.h) says:
// exhausted memory (CMemoryException, std::bad_alloc) in the system-modal
// warning box "Out of memory.", any other failure, above all a
// CFileException, in a box with the stop icon. Boxes go through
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
