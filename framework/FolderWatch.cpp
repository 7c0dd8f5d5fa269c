/*
 * Only the exact value "off" counts as disabling; "OFF" or unset does not.
 */
#include "FolderWatch.h"

#include <cstdlib>
#include <string_view>

bool FolderWatch::DisabledByEnvironment() {
    const char* setting = std::getenv("KORVEX_FOLDER_WATCH");
    return setting != nullptr && std::string_view(setting) == "off";
}
