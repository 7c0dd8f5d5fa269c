/*
 * Backs a payload with its own private anonymous mapping, which the kernel supplies zero-filled,
 * and unmaps it by the stored size.
 */
#include "PayloadBuffer.h"

#include "MemoryException.h"

#include <sys/mman.h>

// mmap refuses a length of 0, so an empty payload maps one byte.
PayloadBuffer::PayloadBuffer(std::size_t size) : m_size(size == 0 ? 1 : size) {
    void* block =
        ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        m_size = 0;
        throw CMemoryException();
    }
    // Advice only: without transparent huge pages the block works the same.
    ::madvise(block, m_size, MADV_HUGEPAGE);
    m_bytes = static_cast<unsigned char*>(block);
}

void PayloadBuffer::Release() noexcept {
    if (m_bytes != nullptr) {
        ::munmap(m_bytes, m_size);
        m_bytes = nullptr;
        m_size = 0;
    }
}
