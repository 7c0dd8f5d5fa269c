#pragma once

// The JPEG markers the engine looks at: each is kMarker and a second byte.
namespace jpeg {

inline constexpr unsigned char kMarker = 0xFF;
inline constexpr unsigned char kStartOfImage = 0xD8;
inline constexpr unsigned char kEndOfImage = 0xD9;
inline constexpr unsigned char kStartOfScan = 0xDA;
// FF 00 in entropy-coded data is a stuffed FF byte, no marker.
inline constexpr unsigned char kStuffing = 0x00;

// Markers that stand alone, without a length: TEM and RST0 to RST7.
constexpr bool StandsAlone(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
constexpr bool IsFrameHeader(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace jpeg
