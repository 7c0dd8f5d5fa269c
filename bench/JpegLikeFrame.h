#pragma once

#include <random>
#include <vector>

// Appends a JPEG-like frame of the benchmarks' payloads: a whole image's
// structure, as the repair asks (start marker, a 640 x 480 frame header, a scan
// header), then size random bytes with every FF followed by 00 (stuffed, as in entropy-coded
// JPEG data), then FF D9. Draws exactly size bytes from random.
void AppendJpegLikeFrame(std::vector<unsigned char>& out, std::mt19937& random, int size);
