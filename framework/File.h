#pragma once

#include "FileException.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened without sharing: while it is open no other opener is admitted
// (share mode 0 on Windows; an exclusive, non-blocking flock on POSIX).
//
// Failures of an open file (read, write, seek, close) throw CFileException.
// An open either throws (the constructor) or reports its failure as a result
// (Open, CreateNew), as the caller needs.
class CFile {
  public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000, // an existing file, read access; files are written only by CreateNew
    };
    enum SeekPosition { begin, current, end };
    enum class CreateResult { Created, NameTaken, Failed };
    // How a new file keeps other openers out. Windows opens every file
    // without sharing at no cost. On POSIX that takes a second call (an
    // exclusive flock), worth it only for a file held while other work goes
    // on; a file that is written and closed at once is known to no one else.
    enum class Hold { WhileOpen, Briefly };

    CFile() = default;
    // Opens an existing file; throws CFileException naming path on failure.
    CFile(const std::string& path, unsigned flags);
    ~CFile();

    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file. On failure returns false and, when error is
    // given, fills it with the cause and path. Only a regular file opens, and
    // without waiting: a folder, a named pipe or a device is refused
    // (accessDenied).
    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);

    // Makes a new file for writing. Nothing that exists under path is ever
    // opened, replaced, truncated or followed (a link counts as taken):
    // NameTaken when anything is there, Failed for any other refusal, whose
    // cause and path fill *error when given (a taken name is no failure and
    // costs nothing more).
    CreateResult CreateNew(const std::string& path, CFileException* error = nullptr,
                           Hold hold = Hold::WhileOpen);

    // Reads up to count bytes at the current position; fewer only at the end.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads up to count bytes at offset from the start of the file, fewer only
    // at the end (none at or beyond it), and leaves the current position where
    // it was: a reader of one part of the file does not disturb another's.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
    // Writes all count bytes or throws; a short write counts as a full disk.
    void Write(const void* buffer, std::size_t count);
    // Returns the new position from the start of the file.
    std::uint64_t Seek(std::int64_t offset, SeekPosition from);
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    std::uint64_t GetLength() const;
    // Closes the file; throws when the system reports a failure of the close.
    void Close();
    // Closes the file if open, ignoring every error; never throws.
    void Abort() noexcept;

    // Removes the file at path, which must not be open; false when it cannot.
    static bool Remove(const std::string& path) noexcept;

    bool IsOpen() const { return m_handle != kInvalidHandle; }
    const std::string& GetFilePath() const { return m_path; }

  private:
    static constexpr std::intptr_t kInvalidHandle = -1;

    [[noreturn]] void ThrowLastError() const;

    std::intptr_t m_handle = kInvalidHandle;
    std::string m_path;
};
