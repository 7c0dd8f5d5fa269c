#pragma once

#include <string>

// A new, empty folder under the system's temporary folder, removed with all
// it holds when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() joined with name.
    std::string operator/(const std::string& name) const;

  private:
    std::string m_path;
};
