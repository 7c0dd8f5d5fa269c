#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A file the page saves without copying the movie: a Blob made, in order, of
// slices of the movie and of the few bytes made here (headers, directories).
struct BlobPiece {
    bool FromMovie = false;
    // [Start, End) of the movie file when FromMovie, else of BlobPieces::Made.
    std::uint64_t Start = 0;
    std::uint64_t End = 0;

    friend bool operator==(const BlobPiece&, const BlobPiece&) = default;
};

class BlobPieces {
  public:
    // Appends bytes made here; they join the last piece when that is made too.
    void AddMade(std::span<const unsigned char> bytes);
    // Appends the movie's bytes [start, end); nothing for an empty range.
    void AddMovie(std::uint64_t start, std::uint64_t end);
    // Appends every piece of other.
    void AddAll(const BlobPieces& other);

    std::uint64_t Size() const { return m_size; }
    const std::vector<unsigned char>& Made() const { return m_made; }
    const std::vector<BlobPiece>& Pieces() const { return m_pieces; }

  private:
    std::vector<unsigned char> m_made;
    std::vector<BlobPiece> m_pieces;
    std::uint64_t m_size = 0;
};
