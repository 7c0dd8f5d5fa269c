#include "engine/PayloadWindow.h"

#include "framework/File.h"
#include "framework/MemoryException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Pieces for copying a range the window does not hold: the job's window
// size, for the window's reason (the piece stays in the processor's cache
// between its read and its write), whatever this window's own size.
constexpr std::size_t kCopyPiece = kPayloadWindowSize;

} // namespace

PayloadWindow::PayloadWindow(CFile& movie, const DataArea& area, std::size_t size)
    : m_movie(movie), m_offset(area.Offset), m_count(area.Count),
      m_capacity(std::max(size, kSmallestPayloadWindow)) {
    // Never more than the payload needs: a short movie costs what it holds.
    m_capacity = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(m_capacity), std::max<std::int64_t>(m_count, 1)));
    m_bytes.reset(new (std::nothrow) unsigned char[m_capacity]);
    if (!m_bytes) {
        throw CMemoryException();
    }
}

void PayloadWindow::ReadExactly(unsigned char* buffer, std::size_t count, std::int64_t position) {
    if (m_movie.ReadAt(m_offset + static_cast<std::uint64_t>(position), buffer, count) != count) {
        throw CFileException(CFileException::endOfFile, m_movie.GetFilePath());
    }
}

void PayloadWindow::Load(std::int64_t position, std::size_t want) {
    const auto capacity = static_cast<std::int64_t>(m_capacity);
    std::int64_t base = position;
    if (m_keep <= position && position - m_keep <= capacity / 2 &&
        position + static_cast<std::int64_t>(want) <= m_keep + capacity) {
        base = m_keep;
    }
    // What the window already holds from base on moves to the front.
    std::size_t kept = 0;
    const std::int64_t end = m_base + static_cast<std::int64_t>(m_size);
    if (base >= m_base && base < end) {
        kept = static_cast<std::size_t>(end - base);
        std::memmove(m_bytes.get(), m_bytes.get() + (base - m_base), kept);
    }
    const std::int64_t from = base + static_cast<std::int64_t>(kept);
    const auto fresh = static_cast<std::size_t>(
        std::min<std::int64_t>(capacity - static_cast<std::int64_t>(kept), m_count - from));
    m_base = base;
    m_size = kept;
    ReadExactly(m_bytes.get() + kept, fresh, from);
    m_size = kept + fresh;
}

std::span<const unsigned char> PayloadWindow::Held(const ByteRange& range) const {
    if (range.IsEmpty() || range.Start < m_base ||
        range.End > m_base + static_cast<std::int64_t>(m_size)) {
        return {};
    }
    return {m_bytes.get() + (range.Start - m_base), static_cast<std::size_t>(range.Size())};
}

std::span<unsigned char> PayloadWindow::Piece() {
    // A frame longer than the window, or one that began far behind the walk,
    // goes through it.
    if (!m_piece) {
        m_piece.reset(new (std::nothrow) unsigned char[kCopyPiece]);
        if (!m_piece) {
            throw CMemoryException();
        }
    }
    return {m_piece.get(), kCopyPiece};
}

bool PayloadWindow::WriteRange(CFile& out, const ByteRange& range, const std::atomic<bool>* stop) {
    return ForEachPiece(range, stop, [&](std::span<const unsigned char> bytes) {
        out.Write(bytes.data(), bytes.size());
    });
}
