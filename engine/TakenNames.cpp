/*
 * Keeps taken suffix numbers compact: Add extends a run from 1 and sets aside numbers beyond a
 * gap, and lookups try the run before the set.
 */
#include "engine/TakenNames.h"

#include <algorithm>

bool TakenNames::Contains(std::int64_t number) const {
    if (number == 0) {
        return m_plain;
    }
    return number <= m_run || m_above.contains(number);
}

void TakenNames::Add(std::int64_t number) {
    if (number == 0) {
        m_plain = true;
    } else if (number == m_run + 1) {
        ++m_run;
        // With run 3 and 5 set aside, adding 4 makes the run 5.
        while (m_above.erase(m_run + 1) != 0) {
            ++m_run;
        }
    } else if (number > m_run) {
        m_above.insert(number);
    }
}

void TakenNames::Clear() {
    m_plain = false;
    m_run = 0;
    m_above.clear();
}

std::int64_t TakenNames::FirstUnknownFrom(std::int64_t from) const {
    std::int64_t number = std::max<std::int64_t>(from, 1);
    if (number <= m_run) {
        number = m_run + 1;
    }
    while (m_above.contains(number)) {
        ++number;
    }
    return number;
}
