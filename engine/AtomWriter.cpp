/*
 * Each method appends to one growing byte vector, except End, which goes back to fill in the four
 * bytes Begin left. What Begin returns is an offset, not a pointer, so it stays good when the
 * vector moves its storage. Inner atoms must be ended before the outer one, or the outer size
 * misses bytes.
 */
#include "engine/AtomWriter.h"

#include "engine/BigEndianValue.h"

#include <algorithm>

std::size_t AtomWriter::Begin(std::string_view type) {
    const std::size_t start = m_bytes.size();
    U32(0); // patched by End
    Type(type);
    return start;
}

void AtomWriter::End(std::size_t start) {
    // The size includes the header, as start lies before it: an atom ended right after Begin gets
    // 8.
    PutBigEndian(m_bytes.data() + start, m_bytes.size() - start, 4);
}

void AtomWriter::U8(std::uint8_t value) {
    m_bytes.push_back(value);
}

void AtomWriter::U16(std::uint16_t value) {
    AppendBigEndian(m_bytes, value, 2);
}

void AtomWriter::U32(std::uint32_t value) {
    AppendBigEndian(m_bytes, value, 4);
}

void AtomWriter::U64(std::uint64_t value) {
    AppendBigEndian(m_bytes, value, 8);
}

void AtomWriter::Type(std::string_view fourCharacters) {
    for (std::size_t i = 0; i < 4; ++i) {
        m_bytes.push_back(i < fourCharacters.size() ? static_cast<unsigned char>(fourCharacters[i])
                                                    : ' ');
    }
}

void AtomWriter::Zeros(std::size_t count) {
    m_bytes.insert(m_bytes.end(), count, 0);
}

void AtomWriter::Bytes(const std::vector<unsigned char>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void AtomWriter::PascalString(std::string_view text, std::size_t fieldSize) {
    std::size_t length = std::min<std::size_t>(text.size(), 255);
    if (fieldSize != 0) {
        // One byte of the field is the length itself: a field of 32 holds at most 31 characters,
        // and 5 characters are followed by 26 zeros.
        length = std::min(length, fieldSize - 1);
    }
    U8(static_cast<std::uint8_t>(length));
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    if (fieldSize != 0) {
        Zeros(fieldSize - length - 1);
    }
}

void AtomWriter::IdentityMatrix() {
    // a, b, u, c, d, v, x, y, w: 16.16 fixed except u, v, w (2.30).
    const std::uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (const std::uint32_t value : matrix) {
        U32(value);
    }
}
