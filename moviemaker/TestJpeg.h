#pragma once

#include <vector>

// What a test picture looks like. Detail adds pixel noise, which is what makes
// a JPEG big, to a band that grows and shrinks from frame to frame: at 640x480
// 0 gives about 15 KB a frame, 8 between about 23 and 53 KB.
struct TestJpegOptions {
    int Width = 64;
    int Height = 48;
    int Quality = 85; // libjpeg quality, 1 to 100
    int Detail = 0;   // noise amplitude, 0 to 127
};

// A baseline JFIF image of a gradient with a moving disc, encoded by libjpeg:
// it begins with FF D8 FF and ends with its only FF D9. Pictures of different
// frame numbers differ. Throws std::invalid_argument for a size or quality
// that libjpeg cannot take.
std::vector<unsigned char> EncodeTestJpeg(const TestJpegOptions& options, int frameNumber);
