/*
 * Presents a list of repair pieces as one continuous readable file before any of it is written.
 * The constructor lays the pieces end to end and notes where each begins, and reading and locating
 * both use those starts to turn an offset into a piece and a position within it. The starts are
 * computed once over a list held by reference, so the list must not change afterwards.
 */
#include "engine/RepairedMovieBytes.h"

#include "framework/File.h"

#include <algorithm>
#include <cstring>

RepairedMovieBytes::RepairedMovieBytes(const std::vector<RepairPiece>& pieces, CFile& movie)
    : m_pieces(pieces), m_movie(movie) {
    for (const RepairPiece& piece : pieces) {
        m_starts.push_back(m_length);
        m_length += piece.Size;
    }
}

std::size_t RepairedMovieBytes::PieceAt(std::uint64_t offset) const {
    // The last start at or below offset: with starts 0, 8 and 100, offset 8 gives piece 1. An
    // empty piece shares its start with the next and is passed over.
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) -
                                    m_starts.begin()) -
           1;
}

std::size_t RepairedMovieBytes::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count && offset < m_length) {
        const std::size_t i = PieceAt(offset);
        const RepairPiece& piece = m_pieces[i];
        const std::uint64_t within = offset - m_starts[i];
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.Size - within, count - done));
        if (!piece.Made.empty()) {
            std::memcpy(out + done, piece.Made.data() + within, take);
        } else if (m_movie.ReadAt(piece.MovieOffset + within, out + done, take) != take) {
            return done; // the movie is shorter than its piece says
        }
        done += take;
        offset += take;
    }
    return done;
}

std::optional<ByteSource::InFile> RepairedMovieBytes::Locate(std::uint64_t offset,
                                                             std::uint64_t size) {
    if (offset >= m_length) {
        return std::nullopt;
    }
    const std::size_t i = PieceAt(offset);
    const RepairPiece& piece = m_pieces[i];
    const std::uint64_t within = offset - m_starts[i];
    // A run that crosses into the next piece need not be contiguous in the movie.
    if (!piece.Made.empty() || size > piece.Size - within) {
        return std::nullopt;
    }
    return InFile{&m_movie, piece.MovieOffset + within};
}
