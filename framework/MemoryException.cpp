/*
 * Answers with the shared constant text, adding no detail of the failure.
 */
#include "MemoryException.h"

std::string CMemoryException::GetErrorMessage() const {
    return kOutOfMemoryMessage;
}
