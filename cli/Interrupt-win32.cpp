#include "cli/Interrupt.h"

#include <windows.h>

namespace {

std::atomic<bool> interrupted{false};

// The system gives a process about five seconds after the console window is
// closed, and ends it as soon as the handler returns.
constexpr DWORD kCloseGraceMilliseconds = 4000;

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The second one goes on to the system's handler, which ends the
        // program at once.
        return interrupted.exchange(true) ? FALSE : TRUE;
    case CTRL_CLOSE_EVENT:
        // Holds the system off while the main thread stops the job and
        // returns; the program's end ends this thread too.
        interrupted.store(true);
        Sleep(kCloseGraceMilliseconds);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const std::atomic<bool>& CatchInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return interrupted;
}
