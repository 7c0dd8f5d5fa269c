#include "moviemaker/MovieBuilder.h"

#include "engine/BigEndianValue.h"

Bytes MovieBuilder::Build() const {
    Bytes out;
    // Preview atom: size, type, modification date, version, preview type, index.
    AppendBigEndian(out, previewSize, 4);
    out.insert(out.end(), previewType.begin(), previewType.end());
    AppendBigEndian(out, 0xC0FFEE42, 4);
    AppendBigEndian(out, 0, 2);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    AppendBigEndian(out, 1, 2);
    // First fixed block: 144 bytes, V at its bytes 74 and 75.
    Bytes first(144, 0x11);
    first[74] = static_cast<unsigned char>(v >> 8);
    first[75] = static_cast<unsigned char>(v);
    out.insert(out.end(), first.begin(), first.end());
    // Second fixed block (86 bytes), variable block (V - 155), third block (7).
    out.insert(out.end(), 86, 0x22);
    if (v > 155) {
        out.insert(out.end(), v - 155u, 0x33);
    }
    out.insert(out.end(), 7, 0x44);
    // Media data atom: size A, a type that is never checked, the payload.
    AppendBigEndian(out, atomSize < 0 ? payload.size() + 8 : static_cast<std::uint64_t>(atomSize),
                    4);
    out.insert(out.end(), {'m', 'd', 'a', 't'});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes Frame(std::size_t fillerSize, unsigned char filler) {
    Bytes frame = {0xFF, 0xD8, 0xFF, 0xE0};
    frame.insert(frame.end(), fillerSize, filler);
    frame.insert(frame.end(), {0xFF, 0xD9});
    return frame;
}

Bytes Sound(std::size_t size, unsigned char value) {
    return Bytes(size, value);
}
