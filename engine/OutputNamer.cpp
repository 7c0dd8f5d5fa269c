#include "engine/OutputNamer.h"

#include "engine/MovieNames.h"

#include <cstdint>
#include <utility>

OutputNamer::OutputNamer(std::string folder, std::string baseName, std::string extension)
    : m_folder(std::move(folder)), m_baseName(std::move(baseName)),
      m_extension(std::move(extension)) {}

std::optional<OutputNamer::Created> OutputNamer::CreateNext() {
    std::int64_t counter = 0;
    for (;;) {
        std::string name = JoinPath(m_folder, m_baseName + m_suffix + m_extension);
        CFile file;
        switch (file.CreateNew(name)) {
        case CFile::CreateResult::Created:
            return Created{std::move(file), std::move(name)};
        case CFile::CreateResult::Failed:
            return std::nullopt;
        case CFile::CreateResult::NameTaken:
            ++counter;
            m_suffix = "_" + std::to_string(counter);
            break;
        }
    }
}
