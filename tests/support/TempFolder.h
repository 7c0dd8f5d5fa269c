#pragma once

#include "moviemaker/MovieBuilder.h"

#include <filesystem>
#include <set>
#include <string>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Full path of name inside the folder, as UTF-8.
    std::string operator/(const std::string& name) const;
    // Names of the entries in the folder.
    std::set<std::string> Names() const;

  private:
    std::filesystem::path m_path;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
