#include "RefusedAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The smallest request refused on this thread.
thread_local std::size_t t_refusedFrom = SIZE_MAX;

} // namespace

RefusedAllocations::RefusedAllocations(std::size_t fromBytes) : m_outer(t_refusedFrom) {
    t_refusedFrom = fromBytes;
}

RefusedAllocations::~RefusedAllocations() {
    t_refusedFrom = m_outer;
}

// The array and nothrow forms of the runtime call these two.
void* operator new(std::size_t size) {
    if (size >= t_refusedFrom) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
