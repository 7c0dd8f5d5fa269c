#pragma once

#include "framework/File.h"

#include <optional>
#include <string>

// Chooses output names: folder / base name + suffix + extension, the suffix
// empty at first, then "_1", "_2" and onward. The suffix persists between
// uses, so each use starts from the name the previous one made.
//
// A name is taken while anything exists under it; creation is exclusive, so
// no existing file is ever opened, truncated or written through.
class OutputNamer {
  public:
    struct Created {
        CFile File; // open for writing, empty
        std::string Name;
    };

    OutputNamer(std::string folder, std::string baseName, std::string extension);

    // Creates the first free name from the current suffix on. Nothing when the
    // creation fails for another reason than a taken name (a read-only folder,
    // for instance); the next use then tries the same name first.
    std::optional<Created> CreateNext();

  private:
    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::string m_suffix;
};
