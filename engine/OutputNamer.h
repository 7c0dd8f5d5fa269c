#pragma once

#include "engine/TakenNames.h"
#include "framework/File.h"
#include "framework/FolderWatch.h"

#include <cstdint>
#include <optional>
#include <string>

// Chooses output names: folder / base name + suffix + extension, the suffix
// empty at first, then "_1", "_2" and onward. Each use tries the suffix the
// previous use ended on, then "_1" upward, and creates the first free name;
// the suffix persists between uses.
//
// A name is taken while anything exists under it; creation is exclusive, so
// no existing file is ever opened, truncated or written through.
//
// A name seen taken can only become free by a removal or a rename. While its
// owner watches the folder for those, it lets the namer remember the names
// seen taken and skip them (n uses then cost O(n) file-system calls instead
// of O(n^2), with the same names) and tells it to forget when one may have
// been freed (TellOfFreedNames). Otherwise every candidate is tried.
class OutputNamer {
  public:
    struct Created {
        CFile File; // open for writing, empty
        std::string Name;
    };

    OutputNamer(std::string folder, std::string baseName, std::string extension);

    // Creates the first free name from the current suffix on. Nothing when the
    // creation fails for another reason than a taken name (a read-only folder,
    // for instance), with the reason in *error when given; the next use then
    // tries the same name first.
    std::optional<Created> CreateNext(CFile::Hold hold = CFile::Hold::WhileOpen,
                                      CFileException* error = nullptr);

    // Whether names seen taken may be remembered: only while the caller
    // learns of every removal and rename in the folder. Off at first;
    // turning it off forgets.
    void SetRemembering(bool on);
    // A name may have been freed: forget every name seen taken.
    void Forget() { m_taken.Clear(); }
    // Whether there is anything that a freed name would make wrong.
    bool RemembersAny() const { return !m_taken.IsEmpty(); }

  private:
    // Suffix numbers: 0 is the empty suffix, k is "_k".
    std::string NameFor(std::int64_t number) const;
    void Learn(std::int64_t number);

    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::int64_t m_suffix = 0;
    bool m_remembering = false;
    TakenNames m_taken;
};

// Before each use of a namer whose folder is watched: lets it remember while
// the watch is active, and makes it forget when a name may have been freed.
// Asks the watch only when the namer remembers something that a freed name
// would make wrong, so a namer that knows nothing costs no call.
void TellOfFreedNames(OutputNamer& namer, FolderWatch& watch);
