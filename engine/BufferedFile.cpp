#include "engine/BufferedFile.h"

#include "engine/PayloadWindow.h"
#include "framework/MemoryException.h"

#include <cstring>
#include <new>
#include <utility>

BufferedFile::BufferedFile(CFile file)
    : m_file(std::move(file)), m_buffer(new (std::nothrow) unsigned char[kAppendBufferSize]) {
    if (!m_buffer) {
        throw CMemoryException();
    }
}

BufferedFile::~BufferedFile() {
    if (!m_file.IsOpen()) {
        return;
    }
    try {
        Flush();
    } catch (const CException&) {
        // The failure that left the job is the one to report.
    }
    m_file.Abort();
}

void BufferedFile::Flush() {
    // Emptied first: after a failed write the bytes are not tried again.
    const std::size_t used = std::exchange(m_used, 0);
    m_file.Write(m_buffer.get(), used);
}

void BufferedFile::Append(std::span<const unsigned char> bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_used + bytes.size() > kAppendBufferSize) {
        Flush();
    }
    if (bytes.size() >= kAppendBufferSize) {
        m_file.Write(bytes.data(), bytes.size());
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
    payload.WriteRange(m_file, range);
    m_appended += static_cast<std::uint64_t>(range.Size());
}

void BufferedFile::Close() {
    if (!m_file.IsOpen()) {
        return;
    }
    Flush();
    m_file.Close();
}
