#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Bytes of a movie laid out as the camera writes it, field by field, with any
// V, A and payload, so that tests can make each field wrong on its own.
struct MovieBuilder {
    std::uint32_t previewSize = 20;
    std::string previewType = "pnot";
    std::uint16_t v = 155;      // offset of the media header, less 102
    std::int64_t atomSize = -1; // A; -1: the payload's size + 8
    Bytes payload;
    Bytes trailer; // bytes after the media data atom

    Bytes Build() const;
};

Bytes Concat(std::initializer_list<Bytes> parts);
// A small JPEG-like frame: FF D8 FF E0, filler bytes without markers, FF D9.
Bytes Frame(std::size_t fillerSize, unsigned char filler);
// Sound bytes that hold no marker.
Bytes Sound(std::size_t size, unsigned char value);
