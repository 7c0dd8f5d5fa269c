#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Appends QuickTime atoms and their big-endian fields to a byte buffer. An atom
// is opened with Begin and closed with End, which patches its 32-bit size, so
// nested atoms are written in one forward pass. Four-character codes and
// Pascal strings are the caller's to get right: a code is written as its
// first four characters (padded with spaces), a Pascal string cut to fit.
class AtomWriter {
  public:
    // Opens an atom of the four-character type; returns its start for End.
    std::size_t Begin(std::string_view type);
    // Sets the size of the atom opened at start to everything written since.
    void End(std::size_t start);

    void U8(std::uint8_t value);
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void U64(std::uint64_t value);
    void Type(std::string_view fourCharacters);
    void Zeros(std::size_t count);
    void Bytes(const std::vector<unsigned char>& bytes);
    // A Pascal string (length byte, then the characters) padded with zeros to
    // fieldSize bytes when fieldSize is given.
    void PascalString(std::string_view text, std::size_t fieldSize = 0);
    // The identity transformation matrix of movie and track headers.
    void IdentityMatrix();

    std::size_t Size() const { return m_bytes.size(); }
    std::vector<unsigned char>& Buffer() { return m_bytes; }

  private:
    std::vector<unsigned char> m_bytes;
};
