/*
 * Puts the number before its noun, taking the singular for exactly 1, so -1 gets the plural.
 */
#include "engine/CountText.h"

std::string CountText(long long n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}
