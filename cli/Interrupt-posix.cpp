#include "cli/Interrupt.h"

#include <csignal>

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only store to it");

const int kCaught[] = {SIGINT, SIGTERM};

void SetAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stopped terminal or a full pipe
    // gives way, so that the job reaches its next look at the flag. The
    // framework's file calls retry what the signal cut short.
    action.sa_flags = 0;
    for (const int signal : kCaught) {
        sigaction(signal, &action, nullptr);
    }
}

extern "C" void OnInterrupt(int) {
    interrupted.store(true);
    SetAction(SIG_DFL); // sigaction is async-signal-safe
}

} // namespace

const std::atomic<bool>& CatchInterrupts() {
    SetAction(OnInterrupt);
    return interrupted;
}
