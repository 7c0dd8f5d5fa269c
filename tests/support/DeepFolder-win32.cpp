/*
 * Nests folders named with 50 equal letters until the widened path is longer than length.
 */
#include "DeepFolder.h"

#include "framework/PathParts.h"
#include "framework/WideText.h"

#include <windows.h>

#include <stdexcept>

std::string MakeDeepFolder(const TempFolder& in, std::size_t length) {
    std::string folder = in / "";
    for (char part = 'a'; Widen(folder).size() <= length; ++part) {
        folder = JoinPath(folder, std::string(50, part));
        // Makes one level at a time, so the parent must exist.
        if (!CreateDirectoryW(WidePath(folder).c_str(), nullptr)) {
            throw std::runtime_error("cannot make " + folder);
        }
    }
    return folder;
}
