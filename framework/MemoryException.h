#pragma once

#include "Exception.h"

// Memory could not be had.
class CMemoryException : public CException {
  public:
    std::string GetErrorMessage() const override;
};

// The text every front end shows for exhausted memory.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory.";
