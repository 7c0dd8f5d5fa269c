#pragma once

#include "engine/ByteSource.h"
#include "engine/RepairedMoviePieces.h"

#include <vector>

// The repaired movie that pieces stand for, read as a file before any is
// written: made bytes from memory, the rest from the damaged movie. Both
// must outlive it.
class RepairedMovieBytes final : public ByteSource {
  public:
    RepairedMovieBytes(const std::vector<RepairPiece>& pieces, CFile& movie);

    std::uint64_t Length() override { return m_length; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    // A run that lies wholly in one piece copied from the movie lies there.
    std::optional<InFile> Locate(std::uint64_t offset, std::uint64_t size) override;

  private:
    // The piece that holds offset (below Length()).
    std::size_t PieceAt(std::uint64_t offset) const;

    const std::vector<RepairPiece>& m_pieces;
    CFile& m_movie;
    std::vector<std::uint64_t> m_starts; // where each piece begins
    std::uint64_t m_length = 0;
};
