/*
 * Finds a free numbered name in a folder by trying to create the file under it. Numbers found
 * taken are remembered in m_taken, so later searches skip them, until TellOfFreedNames clears that
 * memory because names may be free again.
 */
#include "engine/OutputNamer.h"

#include "framework/PathParts.h"

#include <utility>

OutputNamer::OutputNamer(std::string folder, std::string baseName, std::string extension)
    : m_folder(std::move(folder)), m_baseName(std::move(baseName)),
      m_extension(std::move(extension)) {}

std::string SuffixedName(const std::string& baseName, std::int64_t number,
                         const std::string& extension) {
    std::string name = baseName;
    // Number 0 is the bare name: "clip" with ".avi" gives "clip.avi", and number 2 gives
    // "clip_2.avi".
    if (number != 0) {
        name += '_';
        name += std::to_string(number);
    }
    name += extension;
    return name;
}

std::string OutputNamer::NameFor(std::int64_t number) const {
    return JoinPath(m_folder, SuffixedName(m_baseName, number, m_extension));
}

std::optional<OutputNamer::Created> OutputNamer::CreateNext(CFile::Hold hold,
                                                            CFileException* error) {
    // Candidates in order: the current suffix, then 1, 2 and onward. A name
    // known to be taken counts as tried without asking the file system.
    std::int64_t counter = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            // The search restarts at 1 rather than behind the current suffix, so lower numbers not
            // known to be taken are tried first.
            counter = m_taken.FirstUnknownFrom(counter + 1);
            m_suffix = counter;
        }
        if (m_taken.Contains(m_suffix)) {
            continue;
        }
        std::string name = NameFor(m_suffix);
        CFile file;
        switch (file.CreateNew(name, error, hold)) {
        case CFile::CreateResult::Created:
            m_taken.Add(m_suffix);
            return Created{std::move(file), std::move(name)};
        case CFile::CreateResult::Failed:
            // The number is not marked as taken, so the next call tries it first.
            return std::nullopt;
        case CFile::CreateResult::NameTaken:
            m_taken.Add(m_suffix);
            // Leaves only the switch; the loop goes on to the next candidate.
            break;
        }
    }
}

void TellOfFreedNames(OutputNamer& namer, FolderWatch& watch) {
    if (namer.RemembersAny() && watch.IsActive() && watch.NamesMayHaveBeenFreed()) {
        namer.Forget();
    }
}
