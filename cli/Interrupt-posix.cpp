#include "cli/Interrupt.h"

#include <csignal>
#include <iterator>

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only store to it");

const int kSignals[] = {SIGINT, SIGTERM};
// Set before any handler is installed, read only afterwards.
bool caught[std::size(kSignals)] = {};

void SetAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stopped terminal or a full pipe
    // gives way, so that the job reaches its next look at the flag. The
    // framework's file calls retry what the signal cut short.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

extern "C" void OnInterrupt(int) {
    interrupted.store(true);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (caught[i]) {
            SetAction(kSignals[i], SIG_DFL); // sigaction is async-signal-safe
        }
    }
}

} // namespace

const std::atomic<bool>& CatchInterrupts() {
    // A signal ignored from the start stays ignored: a shell without job
    // control starts background jobs so, and Ctrl-C is not meant for them.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        caught[i] = sigaction(kSignals[i], nullptr, &now) == 0 && now.sa_handler != SIG_IGN;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (caught[i]) {
            SetAction(kSignals[i], OnInterrupt);
        }
    }
    return interrupted;
}
