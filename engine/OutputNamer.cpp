#include "engine/OutputNamer.h"

#include "engine/MovieNames.h"

#include <utility>

OutputNamer::OutputNamer(std::string folder, std::string baseName, std::string extension)
    : m_folder(std::move(folder)), m_baseName(std::move(baseName)),
      m_extension(std::move(extension)) {}

OutputNamer::~OutputNamer() = default;

std::string OutputNamer::NameFor(std::int64_t number) const {
    std::string name = m_baseName;
    if (number != 0) {
        name += '_';
        name += std::to_string(number);
    }
    name += m_extension;
    return JoinPath(m_folder, name);
}

bool OutputNamer::KnownTaken(std::int64_t number) const {
    if (number == 0) {
        return m_plainTaken;
    }
    return number <= m_takenRun || m_takenAbove.contains(number);
}

void OutputNamer::LearnTaken(std::int64_t number) {
    if (!Watching()) {
        return;
    }
    if (number == 0) {
        m_plainTaken = true;
    } else if (number == m_takenRun + 1) {
        ++m_takenRun;
        while (m_takenAbove.erase(m_takenRun + 1) != 0) {
            ++m_takenRun;
        }
    } else if (number > m_takenRun) {
        m_takenAbove.insert(number);
    }
}

void OutputNamer::Forget() {
    m_plainTaken = false;
    m_takenRun = 0;
    m_takenAbove.clear();
}

std::optional<OutputNamer::Created> OutputNamer::CreateNext() {
    // A single use has nothing to remember, so the watch starts with the
    // second; what was seen before it began is not trusted.
    if (++m_uses == 2) {
        m_watch = std::make_unique<FolderWatch>(m_folder.empty() ? "." : m_folder);
        Forget();
    } else if (!Watching() || m_watch->NamesMayHaveBeenFreed()) {
        Forget();
    }

    // Candidates in order: the current suffix, then 1, 2 and onward. A name
    // known to be taken counts as tried without asking the file system.
    bool first = true;
    std::int64_t counter = 0;
    for (;;) {
        if (!first) {
            ++counter;
            if (counter <= m_takenRun) {
                counter = m_takenRun + 1;
            }
            while (m_takenAbove.contains(counter)) {
                ++counter;
            }
            m_suffix = counter;
        }
        first = false;
        if (KnownTaken(m_suffix)) {
            continue;
        }
        std::string name = NameFor(m_suffix);
        CFile file;
        switch (file.CreateNew(name)) {
        case CFile::CreateResult::Created:
            LearnTaken(m_suffix);
            return Created{std::move(file), std::move(name)};
        case CFile::CreateResult::Failed:
            return std::nullopt;
        case CFile::CreateResult::NameTaken:
            LearnTaken(m_suffix);
            break;
        }
    }
}
