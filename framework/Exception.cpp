#include "Exception.h"

const char* CException::what() const noexcept {
    try {
        m_what = GetErrorMessage();
    } catch (...) {
        return "Out of memory.";
    }
    return m_what.c_str();
}
