#include "engine/SoundOutput.h"

#include "engine/OutputNamer.h"
#include "engine/WavHeader.h"
#include "framework/File.h"

namespace {

// Writes the pad byte that RIFF puts behind an odd chunk, then the WAV header
// with the sizes of what the file holds: when the pad cannot be written (a
// full disk), the header still goes in, counting no pad, before the pad's
// failure leaves.
BufferedFile::Finish WavFinish(std::uint32_t rate) {
    return [rate](CFile& file, std::uint64_t appended) {
        std::optional<CFileException> padFailure;
        if (appended % 2 != 0) {
            const unsigned char pad = 0;
            try {
                file.Write(&pad, 1);
            } catch (const CFileException& failure) {
                padFailure = failure;
            }
        }
        const auto header = WavHeader(rate, appended, !padFailure);
        file.Seek(0, CFile::begin);
        file.Write(header.data(), header.size());
        if (padFailure) {
            throw *padFailure;
        }
    };
}

} // namespace

SoundOutput::SoundOutput(const std::string& folder, const std::string& baseName,
                         std::uint32_t wavRate, CreationFailures& notCreated,
                         std::size_t bufferSize) {
    const bool wav = wavRate != 0;
    // Had before the file is made, so that a buffer that cannot be had leaves
    // no empty sound file behind.
    BufferedFile::Buffer buffer = BufferedFile::MakeBuffer(bufferSize);
    OutputNamer namer(folder, baseName, wav ? ".wav" : ".raw");
    CFileException error;
    auto created = namer.CreateNext(CFile::Hold::WhileOpen, &error);
    if (!created) {
        notCreated.Add({.SoundFiles = 1, .Folder = folder, .Reason = error.GetErrorMessage()});
        return;
    }
    m_name = created->Name;
    if (!wav) {
        m_file.emplace(std::move(created->File), BufferedFile::Finish{}, std::move(buffer),
                       bufferSize);
        return;
    }
    // Sizes of an empty file until the job ends; a file without its whole
    // header would say nothing true, so one cut short goes.
    const auto header = WavHeader(wavRate, 0);
    try {
        created->File.Write(header.data(), header.size());
    } catch (...) {
        created->Discard();
        throw;
    }
    m_file.emplace(std::move(created->File), WavFinish(wavRate), std::move(buffer), bufferSize);
}

void SoundOutput::AppendRange(PayloadWindow& payload, const ByteRange& range) {
    if (m_file) {
        m_file->AppendRange(payload, range);
    }
}

void SoundOutput::Close() {
    if (m_file) {
        m_file->Close();
    }
}
