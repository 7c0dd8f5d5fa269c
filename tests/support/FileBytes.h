#pragma once

#include <string>
#include <vector>

// Writes bytes to a new or truncated file at path; throws std::runtime_error.
void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// The whole content of the file at path; throws std::runtime_error.
std::vector<unsigned char> ReadWholeFile(const std::string& path);
