/*
 * Joins two lines with CR LF; passNumber is printed as given.
 */
#include "engine/StatusText.h"

std::string StatusText(const std::string& displayName, long long passNumber) {
    return "Searching pictures and sound in file " + displayName + ".\r\nОбработано " +
           std::to_string(passNumber) + " кадров";
}
