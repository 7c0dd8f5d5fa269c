/*
 * Keeps an ordered list of pieces, with made bytes gathered in one vector that their pieces refer
 * to by offset, and a running total of the size.
 */
#include "engine/BlobPieces.h"

void BlobPieces::AddMade(std::span<const unsigned char> bytes) {
    if (bytes.empty()) {
        return;
    }
    const std::uint64_t start = m_made.size();
    m_made.insert(m_made.end(), bytes.begin(), bytes.end());
    m_size += bytes.size();
    // Made bytes are added only here, so a made piece at the end of the list stops exactly where
    // these begin.
    if (!m_pieces.empty() && !m_pieces.back().FromMovie) {
        m_pieces.back().End = m_made.size();
        return;
    }
    m_pieces.push_back({false, start, m_made.size()});
}

void BlobPieces::AddMovie(std::uint64_t start, std::uint64_t end, std::uint32_t movie) {
    if (end <= start) {
        return;
    }
    m_size += end - start;
    m_pieces.push_back({true, start, end, movie});
}

void BlobPieces::AddAll(const BlobPieces& other, std::uint32_t firstMovie) {
    for (const BlobPiece& piece : other.m_pieces) {
        if (piece.FromMovie) {
            AddMovie(piece.Start, piece.End, firstMovie + piece.Movie);
        } else {
            // The offsets count in other's vector, so the bytes are copied and get new offsets
            // here.
            AddMade(std::span(other.m_made).subspan(piece.Start, piece.End - piece.Start));
        }
    }
}
