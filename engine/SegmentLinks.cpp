#include "engine/SegmentLinks.h"

#include "framework/MemoryException.h"

#include <cstdlib>

void SegmentLinks::Allocate() {
    // Zeroed by the system page by page as it is first touched: a short walk
    // pays for the few it uses.
    m_entries.reset(static_cast<Entry*>(std::calloc(kReach, sizeof(Entry))));
    if (!m_entries) {
        throw CMemoryException();
    }
}
