#include "ExceptionBoundary.h"

#include "MessageBox.h"
#include "framework/FailureMessage.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

namespace {

constexpr UINT kOutOfMemoryType = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;

// The out-of-memory text widened at compile time (it is ASCII), so that the
// last resort below needs no memory to show it.
constexpr auto kOutOfMemoryWide = [] {
    std::array<wchar_t, std::char_traits<char>::length(kOutOfMemoryMessage) + 1> wide{};
    for (std::size_t i = 0; kOutOfMemoryMessage[i] != '\0'; ++i) {
        wide[i] = static_cast<wchar_t>(kOutOfMemoryMessage[i]);
    }
    return wide;
}();

} // namespace

void ReportCurrentException() noexcept {
    const FailureMessage message = CurrentFailureMessage();
    try {
        AfxMessageBox(message.Text(), message.OutOfMemory ? kOutOfMemoryType : MB_OK | MB_ICONSTOP);
    } catch (...) {
        // The box itself ran out of memory.
        MessageBoxW(nullptr, kOutOfMemoryWide.data(), nullptr, kOutOfMemoryType);
    }
}
