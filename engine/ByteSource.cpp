/*
 * Answers for one open file, asking its length anew at each call.
 */
#include "engine/ByteSource.h"

#include "framework/File.h"

std::uint64_t FileBytes::Length() {
    return m_file.GetLength();
}

std::size_t FileBytes::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    return m_file.ReadAt(offset, buffer, count);
}

std::optional<ByteSource::InFile> FileBytes::Locate(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t length = m_file.GetLength();
    // Subtracting keeps a huge size from wrapping round, as offset + size could.
    if (offset > length || size > length - offset) {
        return std::nullopt;
    }
    return InFile{&m_file, offset};
}
