#pragma once

#include "framework/File.h"
#include "framework/FolderWatch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

// Chooses output names: folder / base name + suffix + extension, the suffix
// empty at first, then "_1", "_2" and onward. Each use tries the suffix the
// previous use ended on, then "_1" upward, and creates the first free name;
// the suffix persists between uses.
//
// A name is taken while anything exists under it; creation is exclusive, so
// no existing file is ever opened, truncated or written through.
//
// A name seen taken can only become free by a removal or a rename, so while
// the folder is watched the namer remembers the names it has seen taken and
// skips them: n uses cost O(n) file-system calls instead of O(n^2), with the
// same names. Any removal or rename in the folder makes it forget. Without a
// watch every candidate is tried.
class OutputNamer {
  public:
    struct Created {
        CFile File; // open for writing, empty
        std::string Name;
    };

    OutputNamer(std::string folder, std::string baseName, std::string extension);
    ~OutputNamer();
    OutputNamer(const OutputNamer&) = delete;
    OutputNamer& operator=(const OutputNamer&) = delete;

    // Creates the first free name from the current suffix on. Nothing when the
    // creation fails for another reason than a taken name (a read-only folder,
    // for instance); the next use then tries the same name first.
    std::optional<Created> CreateNext();

  private:
    // Suffix numbers: 0 is the empty suffix, k is "_k".
    std::string NameFor(std::int64_t number) const;
    bool KnownTaken(std::int64_t number) const;
    void LearnTaken(std::int64_t number);
    void Forget();
    bool Watching() const { return m_watch && m_watch->IsActive(); }

    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::int64_t m_suffix = 0;

    std::int64_t m_uses = 0;
    std::unique_ptr<FolderWatch> m_watch; // made by the second use
    // Names seen taken: the empty suffix, every number from 1 to m_takenRun,
    // and the numbers in m_takenAbove (all above m_takenRun + 1).
    bool m_plainTaken = false;
    std::int64_t m_takenRun = 0;
    std::set<std::int64_t> m_takenAbove;
};
