/*
 * Builds the message anew on a what() call and keeps it in the object, so the pointer returned
 * stays good until the next call.
 */
#include "Exception.h"

#include "MemoryException.h"

const char* CException::what() const noexcept {
    try {
        m_what = GetErrorMessage();
    } catch (...) {
        return kOutOfMemoryMessage;
    }
    return m_what.c_str();
}
