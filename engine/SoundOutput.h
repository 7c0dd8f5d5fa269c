#pragma once

#include "engine/BufferedFile.h"
#include "engine/ByteRange.h"
#include "engine/CreationFailures.h"

#include <cstdint>
#include <optional>
#include <string>

class PayloadWindow;

// A job's sound file: made under the first free name of baseName in folder
// (".wav" when a rate is given, else ".raw"), held open for the whole job,
// appended to pass by pass, and finished by its close, or by the destructor
// whatever ends the job: a WAV file then has its header with the sizes of
// the sound it holds.
class SoundOutput {
  public:
    // Creates the file. A name that cannot be created is counted in
    // notCreated, and the output then takes nothing (IsOpen false): the job
    // goes on without sound. A WAV file starts with the header of an empty
    // file; when that cannot be written the file is removed and
    // CFileException leaves. Throws CMemoryException when the append buffer
    // cannot be had. The appends are gathered in a buffer of bufferSize bytes.
    SoundOutput(const std::string& folder, const std::string& baseName, std::uint32_t wavRate,
                CreationFailures& notCreated, std::size_t bufferSize = kAppendBufferSize);

    bool IsOpen() const { return m_file.has_value(); }
    // The file's full path; empty when none was made.
    const std::string& Name() const { return m_name; }
    // Appends a range of the movie's payload; nothing when no file was made.
    void AppendRange(PayloadWindow& payload, const ByteRange& range);
    // Bytes of sound the file holds, a WAV header not counted.
    std::uint64_t Appended() const { return m_file ? m_file->Appended() : 0; }
    // Finishes and closes the file; throws CFileException when that fails.
    void Close();

  private:
    std::string m_name;
    std::optional<BufferedFile> m_file;
};
