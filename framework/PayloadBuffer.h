#pragma once

#include <cstddef>

// One large block of bytes for a movie's payload. Where the system offers
// large pages for it, they are asked for: a payload of hundreds of megabytes
// is otherwise filled one small page fault at a time.
class PayloadBuffer {
  public:
    PayloadBuffer() = default;
    // Throws CMemoryException when the memory cannot be had.
    explicit PayloadBuffer(std::size_t size);
    ~PayloadBuffer();
    PayloadBuffer(PayloadBuffer&& other) noexcept;
    PayloadBuffer& operator=(PayloadBuffer&& other) noexcept;
    PayloadBuffer(const PayloadBuffer&) = delete;
    PayloadBuffer& operator=(const PayloadBuffer&) = delete;

    unsigned char* get() const { return m_bytes; }
    explicit operator bool() const { return m_bytes != nullptr; }

  private:
    void Release() noexcept;

    unsigned char* m_bytes = nullptr;
    std::size_t m_size = 0;
};
