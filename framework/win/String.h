#pragma once

#include <windows.h>

#include <string>

// The framework's text: UTF-8 inside, converted at the edge of the wide API.
class CString {
  public:
    CString() = default;
    CString(const char* text) : m_text(text) {}
    CString(std::string text) : m_text(std::move(text)) {}

    CString& operator=(const char* text) {
        m_text = text;
        return *this;
    }
    CString& operator=(std::string text) {
        m_text = std::move(text);
        return *this;
    }

    void Empty() { m_text.clear(); }
    bool IsEmpty() const { return m_text.empty(); }

    // Replaces the text with string resource id of the program; FALSE, and an
    // empty text, when there is no such string or it is empty.
    BOOL LoadString(UINT id);

    const std::string& Str() const { return m_text; }
    operator const std::string&() const { return m_text; }

    friend bool operator==(const CString&, const CString&) = default;

  private:
    std::string m_text;
};
