#pragma once

#include <exception>
#include <string>

// Base of the failures that leave the engine: a file-system error or exhausted
// memory. They are caught only at the window or command-line boundary, which
// shows GetErrorMessage().
class CException : public std::exception {
  public:
    virtual std::string GetErrorMessage() const = 0;
    const char* what() const noexcept override;

  protected:
    // Kept so that what() can hand out a pointer that outlives the call.
    mutable std::string m_what;
};
