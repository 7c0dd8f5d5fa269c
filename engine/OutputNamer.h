#pragma once

#include "engine/TakenNames.h"
#include "framework/File.h"
#include "framework/FolderWatch.h"

#include <cstdint>
#include <optional>
#include <string>

// The name of the number-th output of a kind, without a folder: baseName +
// extension for 0, baseName + "_" + number + extension above it. In an empty
// folder a namer's uses give the names of 0, 1, 2 and onward.
std::string SuffixedName(const std::string& baseName, std::int64_t number,
                         const std::string& extension);

// Chooses output names: folder / base name + suffix + extension, the suffix
// empty at first, then "_1", "_2" and onward. Each use tries the suffix the
// previous use ended on, then "_1" upward, and creates the first free name;
// the suffix persists between uses.
//
// A name is taken while anything exists under it; creation is exclusive, so
// no existing file is ever opened, truncated or written through.
//
// A name seen taken can only become free by a removal or a rename, so the
// namer remembers every name it has seen taken and never asks the file
// system about it again: n uses cost O(n) file-system calls, not O(n^2).
// Where its owner watches the folder, the namer forgets them when one may
// have been freed (TellOfFreedNames), and a freed name is taken again.
// Where the folder cannot be watched (network shares, FUSE, platforms
// without a watch, KORVEX_FOLDER_WATCH=off), a name freed by another program
// while the namer lives is not taken again: the names then run on past it,
// as they would have if it had never been freed. The folder's modification
// time cannot stand in for a watch: the namer's own creations change it at
// every use, its clock ticks coarser than two calls apart, and a network
// share's attribute cache may show it seconds late; trusting it would cost a
// call a use and still miss removals.
class OutputNamer {
  public:
    struct Created {
        CFile File; // open for writing, empty
        std::string Name;

        // Closes the file, ignoring every error, and removes it: for an
        // output that this run made and could not write whole. Nobody else's
        // file goes, as the name was free when it was made. Never throws.
        void Discard() noexcept {
            File.Abort();
            CFile::Remove(Name);
        }
    };

    OutputNamer(std::string folder, std::string baseName, std::string extension);

    // Creates the first free name from the current suffix on. Nothing when the
    // creation fails for another reason than a taken name (a read-only folder,
    // for instance), with the reason in *error when given; the next use then
    // tries the same name first.
    std::optional<Created> CreateNext(CFile::Hold hold = CFile::Hold::WhileOpen,
                                      CFileException* error = nullptr);

    // A name may have been freed: forget every name seen taken.
    void Forget() { m_taken.Clear(); }
    // Whether there is anything that a freed name would make wrong.
    bool RemembersAny() const { return !m_taken.IsEmpty(); }

  private:
    // Suffix numbers: 0 is the empty suffix, k is "_k".
    std::string NameFor(std::int64_t number) const;

    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::int64_t m_suffix = 0;
    TakenNames m_taken;
};

// Before each use of a namer whose folder is watched: makes it forget when a
// name may have been freed (once more when the watch breaks; after that it
// remembers as an unwatched namer does). Asks the watch only when it is
// active and the namer remembers something that a freed name would make
// wrong, so a namer that knows nothing costs no call.
void TellOfFreedNames(OutputNamer& namer, FolderWatch& watch);
