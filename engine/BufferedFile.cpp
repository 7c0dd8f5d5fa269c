#include "engine/BufferedFile.h"

#include "engine/PayloadWindow.h"
#include "framework/MemoryException.h"

#include <cstring>
#include <new>
#include <utility>

BufferedFile::Buffer BufferedFile::MakeBuffer(std::size_t bufferSize) {
    Buffer buffer(new (std::nothrow) unsigned char[bufferSize]);
    if (!buffer) {
        throw CMemoryException();
    }
    return buffer;
}

BufferedFile::BufferedFile(CFile file, Finish finish, std::size_t bufferSize)
    : BufferedFile(std::move(file), std::move(finish), MakeBuffer(bufferSize), bufferSize) {}

BufferedFile::BufferedFile(CFile file, Finish finish, Buffer buffer, std::size_t bufferSize)
    : m_file(std::move(file)), m_finish(std::move(finish)), m_capacity(bufferSize),
      m_buffer(std::move(buffer)) {
    m_start = m_file.Seek(0, CFile::current);
}

BufferedFile::~BufferedFile() {
    if (!m_file.IsOpen()) {
        return;
    }
    // The failure that left the job is the one to report; each step goes as
    // far as it can.
    try {
        Flush();
    } catch (const CException&) {
    }
    try {
        if (Finish finish = std::exchange(m_finish, nullptr)) {
            finish(m_file, m_appended);
        }
    } catch (const CException&) {
    }
    m_file.Abort();
}

template <typename Write> void BufferedFile::WriteCounted(Write write) {
    try {
        write();
    } catch (const CException&) {
        // A write cut short leaves its first bytes on the disk; the position
        // says how many. When even that fails, the count stays as it was.
        try {
            m_appended = m_file.Seek(0, CFile::current) - m_start;
        } catch (const CException&) {
        }
        throw;
    }
}

void BufferedFile::Flush() {
    // Emptied first: after a failed write the bytes are not tried again.
    const std::size_t used = std::exchange(m_used, 0);
    if (used != 0) {
        WriteCounted([&] { m_file.Write(m_buffer.get(), used); });
    }
}

void BufferedFile::FlushAndFinish() {
    Flush();
    // Run once: after a failed finish the destructor does not try again.
    if (Finish finish = std::exchange(m_finish, nullptr)) {
        finish(m_file, m_appended);
    }
}

void BufferedFile::Append(std::span<const unsigned char> bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_used + bytes.size() > m_capacity) {
        Flush();
    }
    if (bytes.size() >= m_capacity) {
        WriteCounted([&] { m_file.Write(bytes.data(), bytes.size()); });
    } else {
        std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
    }
    m_appended += bytes.size();
}

void BufferedFile::AppendRange(PayloadWindow& payload, const ByteRange& range) {
    if (range.IsEmpty()) {
        return;
    }
    if (const auto held = payload.Held(range); !held.empty()) {
        Append(held);
        return;
    }
    Flush();
    WriteCounted([&] { payload.WriteRange(m_file, range, nullptr); });
    m_appended += static_cast<std::uint64_t>(range.Size());
}

void BufferedFile::Close() {
    if (!m_file.IsOpen()) {
        return;
    }
    FlushAndFinish();
    m_file.Close();
}
