#pragma once

#include <cstdint>
#include <set>

// The output names a namer has seen taken, by suffix number: 0 is the name
// without a suffix, k the name with "_k". Kept as a run 1..k plus the numbers
// above it, so that a movie's worth of pictures costs a few words.
class TakenNames {
  public:
    bool Contains(std::int64_t number) const;
    void Add(std::int64_t number);
    void Clear();
    bool IsEmpty() const { return !m_plain && m_run == 0 && m_above.empty(); }
    // The smallest number from `from` (at least 1) on that is not known taken.
    std::int64_t FirstUnknownFrom(std::int64_t from) const;

  private:
    bool m_plain = false;
    std::int64_t m_run = 0;         // every number from 1 to m_run
    std::set<std::int64_t> m_above; // all above m_run + 1
};
