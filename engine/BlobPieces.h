#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A file the page saves without copying the movie: a Blob made, in order, of
// slices of the movie and of the few bytes made here (headers, directories).
// A file of several movies' slices (a folder's ZIP) numbers the movies.
struct BlobPiece {
    bool FromMovie = false;
    // [Start, End) of the movie file when FromMovie, else of BlobPieces::Made.
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    // Which movie, when FromMovie: 0 for the first (or only) one.
    std::uint32_t Movie = 0;

    friend bool operator==(const BlobPiece&, const BlobPiece&) = default;
};

class BlobPieces {
  public:
    // Appends bytes made here; they join the last piece when that is made too.
    void AddMade(std::span<const unsigned char> bytes);
    // Appends the bytes [start, end) of movie number movie; nothing for an
    // empty range.
    void AddMovie(std::uint64_t start, std::uint64_t end, std::uint32_t movie = 0);
    // Appends every piece of other, its movies numbered from firstMovie on
    // (its movie 0 becomes firstMovie).
    void AddAll(const BlobPieces& other, std::uint32_t firstMovie = 0);

    std::uint64_t Size() const { return m_size; }
    const std::vector<unsigned char>& Made() const { return m_made; }
    const std::vector<BlobPiece>& Pieces() const { return m_pieces; }

  private:
    std::vector<unsigned char> m_made;
    std::vector<BlobPiece> m_pieces;
    std::uint64_t m_size = 0;
};
