/*
 * Moves a block between objects by emptying the source, so that one owner alone releases it.
 */
#include "PayloadBuffer.h"

#include <utility>

PayloadBuffer::PayloadBuffer(PayloadBuffer&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

PayloadBuffer& PayloadBuffer::operator=(PayloadBuffer&& other) noexcept {
    if (this != &other) {
        // The old block goes first, or its pointer would be lost.
        Release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

PayloadBuffer::~PayloadBuffer() {
    Release();
}
