#pragma once

#include <string>

// n and the noun that goes with it, for the user: "1 picture", "3 pictures",
// "0 pictures".
std::string CountText(long long n, const char* singular, const char* plural);
