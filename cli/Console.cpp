/*
 * Writes bytes through stdio and turns a failure into a one-line reason.
 */
#include "cli/Console.h"

#include <cerrno>
#include <cstring>

std::string WriteBytes(std::FILE* stream, const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (std::fflush(stream) == 0 && written) {
        return {};
    }
    // A failure that left errno at zero is told as EIO, so the reason is never empty.
    const int code = errno != 0 ? errno : EIO;
    std::clearerr(stream);
    return std::strerror(code);
}
