#pragma once

#include "engine/ByteRange.h"
#include "engine/DataArea.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CFile;

// The bytes of a window that holds the whole marker (or the payload's end).
constexpr std::size_t kSmallestPayloadWindow = 3;
// What the job reads the movie through: memory stays the same whatever the
// movie's size. Small enough to stay in the processor's cache between the
// read that brings the bytes in and the writes that take a picture and its
// sound out of it (a larger window is copied out of memory that has left the
// cache), large enough that a read brings a few frames (chosen by the sweep
// in bench/ExtractBenchmark.cpp; docs/PERFORMANCE.md).
constexpr std::size_t kPayloadWindowSize = std::size_t{256} << 10;

// A movie's media payload read through a buffer of fixed size, moved forward
// as the walk asks for bytes. Positions count from the payload's start.
//
// The movie must stay open and unchanged in place while the window is used.
// Throws CFileException naming the movie when a read fails or the movie holds
// fewer bytes than the payload's Count (it was cut since it was opened), and
// CMemoryException when the buffer cannot be had.
class PayloadWindow {
  public:
    // size is clamped to at least kSmallestPayloadWindow.
    PayloadWindow(CFile& movie, const DataArea& area, std::size_t size = kPayloadWindowSize);

    std::int64_t Count() const { return m_count; }

    // The bytes from position (below Count) to the end of what the window
    // holds: at least want of them, or all up to Count when fewer remain.
    // want is at most kSmallestPayloadWindow. The bytes stay valid until the
    // next call that asks for bytes the window does not hold.
    std::span<const unsigned char> At(std::int64_t position, std::size_t want = 1) {
        const std::int64_t end = m_base + static_cast<std::int64_t>(m_size);
        const std::int64_t needed =
            std::min<std::int64_t>(position + static_cast<std::int64_t>(want), m_count);
        if (position < m_base || needed > end) {
            Load(position, want);
        }
        return {m_bytes.get() + (position - m_base),
                static_cast<std::size_t>(m_base + static_cast<std::int64_t>(m_size) - position)};
    }

    // Tells that no byte before position will be asked for or written out
    // again. When the window moves on it keeps the bytes from there, if they
    // leave room for at least half a window of new ones, so that a frame and
    // its sound are written from memory rather than read twice.
    void KeepFrom(std::int64_t position) { m_keep = position; }

    // The range's bytes when the window holds all of them; empty otherwise
    // (and for an empty range).
    std::span<const unsigned char> Held(const ByteRange& range) const;

    // Hands the range's bytes to use (a callable taking a
    // std::span<const unsigned char>) in order: at once from the window when
    // it holds them, else read again from the movie in pieces of
    // kPayloadWindowSize bytes (whatever this window's size), looking at stop
    // (when given) between pieces. False when stop came first and only a part
    // was handed over.
    template <typename Use>
    bool ForEachPiece(const ByteRange& range, const std::atomic<bool>* stop, Use use) {
        if (range.IsEmpty()) {
            return true;
        }
        if (const auto held = Held(range); !held.empty()) {
            use(held);
            return true;
        }
        const std::span<unsigned char> piece = Piece();
        const auto pieceSize = static_cast<std::int64_t>(piece.size());
        for (std::int64_t at = range.Start; at < range.End;) {
            if (stop != nullptr && stop->load()) {
                return false;
            }
            const auto count = static_cast<std::size_t>(std::min(range.End - at, pieceSize));
            ReadExactly(piece.data(), count, at);
            use(std::span<const unsigned char>(piece.data(), count));
            at += static_cast<std::int64_t>(count);
        }
        return true;
    }

    // Writes the range's bytes at out's position, as ForEachPiece hands them.
    bool WriteRange(CFile& out, const ByteRange& range, const std::atomic<bool>* stop);

  private:
    void Load(std::int64_t position, std::size_t want);
    void ReadExactly(unsigned char* buffer, std::size_t count, std::int64_t position);
    // The buffer for ranges the window does not hold: one, made when first
    // needed and kept, not a new one a range. Throws CMemoryException.
    std::span<unsigned char> Piece();

    CFile& m_movie;
    std::uint64_t m_offset;
    std::int64_t m_count;
    std::size_t m_capacity;
    std::unique_ptr<unsigned char[]> m_bytes;
    std::unique_ptr<unsigned char[]> m_piece; // for ranges not held; made when first needed
    std::int64_t m_base = 0;                  // payload position of m_bytes[0]
    std::size_t m_size = 0;                   // bytes held
    std::int64_t m_keep = 0;
};
