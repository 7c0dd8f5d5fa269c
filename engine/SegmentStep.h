#pragma once

#include "engine/JpegMarkers.h"
#include "engine/SegmentLinks.h"

#include <cstdint>

// Markers below C0 are reserved or stand alone: none begins a segment.
inline constexpr unsigned char kFirstSegmentMarker = 0xC0;

// One step of a chain of segments at at, from its four bytes, in data of
// count bytes: where it leads. Taken once for every segment of crafted data
// by the whole-frame search: kept inline.
[[gnu::always_inline]] inline SegmentLinks::Link StepOver(const unsigned char* bytes,
                                                          std::int64_t at, std::int64_t count) {
    using Kind = SegmentLinks::Kind;
    if (bytes[0] != jpeg::kMarker) {
        return {Kind::Broken, at};
    }
    const unsigned char code = bytes[1];
    if (code == jpeg::kMarker) {
        return {Kind::Continues, at + 1}; // a fill byte
    }
    if (code < kFirstSegmentMarker || code == jpeg::kStartOfImage || code == jpeg::kEndOfImage) {
        return {Kind::Broken, at};
    }
    const std::int64_t length = bytes[2] << 8 | bytes[3];
    if (length < 2) {
        return {Kind::Broken, at};
    }
    const std::int64_t next = at + 2 + length;
    if (next > count) {
        return {Kind::Cut, at};
    }
    if (code == jpeg::kStartOfScan) {
        return {Kind::Scan, at};
    }
    return {Kind::Continues, next, jpeg::IsFrameHeader(code)};
}
