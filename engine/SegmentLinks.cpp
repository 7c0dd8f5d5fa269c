#include "engine/SegmentLinks.h"

#include "framework/MemoryException.h"

#include <cstdlib>
#include <cstring>

void SegmentLinks::Begin(std::int64_t round) {
    if (!m_entries) {
        // Zeroed by the system page by page as it is first touched: a short
        // walk pays for the few it uses.
        m_entries.reset(static_cast<std::uint32_t*>(std::calloc(kReach, sizeof(std::uint32_t))));
        if (!m_entries) {
            throw CMemoryException();
        }
    } else {
        std::memset(m_entries.get(), 0, kReach * sizeof(std::uint32_t));
    }
    m_round = round;
}
