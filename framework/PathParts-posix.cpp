/*
 * Fixes the system's path style to Posix, where only "/" separates.
 */
#include "PathParts.h"

PathStyle SystemPathStyle() {
    return PathStyle::Posix;
}
