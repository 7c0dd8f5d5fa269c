/*
 * Takes the block from the heap, uninitialised; the nothrow form turns exhaustion into a null that
 * becomes CMemoryException.
 */
#include "PayloadBuffer.h"

#include "MemoryException.h"

#include <new>

PayloadBuffer::PayloadBuffer(std::size_t size)
    : m_bytes(new (std::nothrow) unsigned char[size == 0 ? 1 : size]), m_size(size) {
    if (m_bytes == nullptr) {
        throw CMemoryException();
    }
}

void PayloadBuffer::Release() noexcept {
    delete[] m_bytes;
    m_bytes = nullptr;
    m_size = 0;
}
