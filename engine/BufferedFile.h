#pragma once

#include "engine/ByteRange.h"
#include "framework/File.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class PayloadWindow;

// Bytes gathered for this many before they go to the file in one write: a
// write every hundred frames or so of a camera movie's sound, in a buffer
// that stays in the processor's cache beside the payload's window.
constexpr std::size_t kAppendBufferSize = std::size_t{64} << 10;

// An output file held open for a whole job and appended to through a buffer,
// so that many small appends cost one write call.
//
// Close flushes, finishes and closes, and throws CFileException when any of
// them fails. Left open, the file is flushed and finished as far as it goes
// and closed by the destructor, which never throws: when a failure leaves the
// job, what was appended before still reaches the disk, and a header that
// counts it is right. A write that fails (a full disk) drops the bytes it
// did not put on the disk from the count, so that the finish counts exactly
// what the file holds.
class BufferedFile {
  public:
    // Runs on the file after the last flush, before the close, with the count
    // of bytes appended that reached the file: where a header gets its sizes.
    using Finish = std::function<void(CFile& file, std::uint64_t appended)>;

    using Buffer = std::unique_ptr<unsigned char[]>;

    // A buffer of bufferSize bytes for the constructor below, to be had
    // before the file is made. Throws CMemoryException when it cannot be had.
    static Buffer MakeBuffer(std::size_t bufferSize);

    // The bytes are appended at the file's current position, gathered in a
    // buffer of bufferSize bytes. Throws CMemoryException when the buffer
    // cannot be had, CFileException when the position cannot be read.
    explicit BufferedFile(CFile file, Finish finish = {},
                          std::size_t bufferSize = kAppendBufferSize);
    // The same in buffer, made by MakeBuffer(bufferSize).
    BufferedFile(CFile file, Finish finish, Buffer buffer, std::size_t bufferSize);
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    void Append(std::span<const unsigned char> bytes);
    // Appends a range of the movie's payload, from the window when it holds
    // it, else copied from the movie.
    void AppendRange(PayloadWindow& payload, const ByteRange& range);
    // Flushes what the buffer holds, then runs the finish and closes.
    void Close();

    // Bytes appended since the file was handed over, less those a failed
    // write did not put on the disk.
    std::uint64_t Appended() const { return m_appended; }

  private:
    void Flush();
    void FlushAndFinish();
    // Runs a write straight to the file (nothing buffered); when it fails,
    // counts from the file's position what it left there, and rethrows.
    template <typename Write> void WriteCounted(Write write);

    CFile m_file;
    Finish m_finish;
    std::size_t m_capacity;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_start = 0; // the file's position when it was handed over
    std::uint64_t m_appended = 0;
};
