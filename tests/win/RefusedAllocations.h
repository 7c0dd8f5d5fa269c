#pragma once

#include <cstddef>

// Memory that cannot be had, for real: while an object lives, operator new on
// the thread that made it throws std::bad_alloc for every request of at least
// fromBytes. Other threads allocate as usual. The program that links this in
// takes its operator new and delete from here (malloc and free beneath).
class RefusedAllocations {
  public:
    explicit RefusedAllocations(std::size_t fromBytes);
    ~RefusedAllocations();
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;

  private:
    std::size_t m_outer;
};
