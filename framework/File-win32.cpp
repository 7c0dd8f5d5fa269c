/*
 * Carries out the file class with Win32 calls on handles opened with share mode 0, so Windows
 * itself refuses other openers. Paths arrive as std::string and are widened for the calls that
 * take a name. Open and CreateNew release what the object held and store the new handle once it
 * has been accepted. Reads and writes go in chunks of at most 1 GiB until done. Failures become a
 * CFileException through the table in CauseOf; for failed opens FileErrorCause checks the path's
 * length first.
 */
#include "File.h"

#include "FileErrorCause.h"
#include "WideText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <windows.h>

namespace {

CFileException::Cause CauseOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
        return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
        return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE:
        return CFileException::invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return CFileException::removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return CFileException::directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return CFileException::badSeek;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return CFileException::hardIO;
    case ERROR_SHARING_VIOLATION:
        return CFileException::sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return CFileException::lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CFileException::diskFull;
    case ERROR_HANDLE_EOF:
        return CFileException::endOfFile;
    // A code without a case of its own still gives a message, the general one that names the file.
    default:
        return CFileException::generic;
    }
}

// True when a part of path is longer than any file system of Windows can
// hold. Windows refuses such a name as invalid; Wine passes it on to the
// host, whose refusal comes back as "not found".
bool HasOverlongPart(const std::string& path) {
    constexpr std::size_t kLongestName = 255;
    const std::wstring wide = Widen(path);
    std::size_t partLength = 0;
    for (const wchar_t c : wide) {
        // Either kind of slash starts a new part at 0. The count is in wchar_t units: a part of
        // 255 passes, the 256th unit returns true.
        partLength = c == L'\\' || c == L'/' ? 0 : partLength + 1;
        if (partLength > kLongestName) {
            return true;
        }
    }
    return false;
}

// The class keeps the handle as an integer so that its header needs no Windows types.
// INVALID_HANDLE_VALUE is -1 as a handle, the same value as kInvalidHandle.
HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Largest count handed to one ReadFile or WriteFile call.
constexpr std::size_t kChunk = 1u << 30;

// Refuses what never holds a movie: pipes, consoles and devices, folders.
// Returns ERROR_SUCCESS or the error to report.
DWORD Claim(HANDLE handle) {
    // This test comes first because the file information asked for below is meant for files on a
    // disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return ERROR_ACCESS_DENIED;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return GetLastError();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Reads until count bytes are in or the file ends, one ReadFile a
// readSome(to, size, doneSoFar, got). The bytes read, or nothing when a read
// failed, GetLastError() telling why.
template <typename ReadSome>
std::optional<std::size_t> ReadUntilEnd(void* buffer, std::size_t count, ReadSome readSome) {
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // A call takes its size as a DWORD, while count may be 64 bits wide. Capped at 1 << 30 the
        // cast loses nothing; a read of 3 GiB takes three calls when each fills its chunk.
        const auto chunk = static_cast<DWORD>(std::min(count - done, kChunk));
        DWORD got = 0;
        if (!readSome(at + done, chunk, done, got)) {
            // A read at a given offset reports the end of the file as this error, whereas a plain
            // read succeeds with got at 0. Both end the loop and keep the bytes already in.
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace

CFileException::Cause FileErrorCause(unsigned long code, const std::string& path) {
    // An overlong part outranks the code: a name of 300 characters reported as
    // ERROR_FILE_NOT_FOUND becomes badPath, not fileNotFound.
    return HasOverlongPart(path) ? CFileException::badPath : CauseOf(code);
}

bool CFile::Open(const std::string& path, unsigned /*flags: modeRead*/, CFileException* error) {
    Abort();
    // The 0 after GENERIC_READ is the share mode. The open also fails with ERROR_SHARING_VIOLATION
    // when the file is already open elsewhere.
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ReportFileError(error, GetLastError(), path);
        return false;
    }
    // Claim's code is held in failure, so CloseHandle cannot disturb what is reported.
    if (const DWORD failure = Claim(handle); failure != ERROR_SUCCESS) {
        CloseHandle(handle);
        ReportFileError(error, failure, path);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_path = path;
    return true;
}

// The Hold argument has no name because it changes nothing here: share mode 0 comes with the
// opening call itself.
CFile::CreateResult CFile::CreateNew(const std::string& path, CFileException* error, Hold) {
    Abort();
    const std::wstring wide = WidePath(path);
    // CREATE_NEW tests for the name and makes the file in one step, so an existing file is left
    // untouched.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Taken at once, since the GetFileAttributesW call below may replace the last error and
        // the report needs the first one.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
            return CreateResult::NameTaken;
        }
        // A folder or a file pending deletion under the name refuses access
        // instead of saying that it exists.
        if (code == ERROR_ACCESS_DENIED &&
            GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return CreateResult::NameTaken;
        }
        ReportFileError(error, code, path);
        return CreateResult::Failed;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_path = path;
    return CreateResult::Created;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    const HANDLE handle = Native(m_handle);
    const auto done =
        ReadUntilEnd(buffer, count, [handle](char* to, DWORD size, std::size_t, DWORD& got) {
            return ReadFile(handle, to, size, &got, nullptr);
        });
    if (!done) {
        ThrowLastError();
    }
    return *done;
}

std::size_t CFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    // A read at an offset still moves a synchronous handle's file pointer:
    // it is put back, whichever way the read ends.
    struct KeepPosition {
        HANDLE Handle;
        LARGE_INTEGER Position{};
        ~KeepPosition() { SetFilePointerEx(Handle, Position, nullptr, FILE_BEGIN); }
    } keep{Native(m_handle)};
    // A move by zero from the current place just reports where the pointer is. It has to come
    // before the first read, or the destructor would put back the wrong position.
    if (!SetFilePointerEx(keep.Handle, LARGE_INTEGER{}, &keep.Position, FILE_CURRENT)) {
        throw CFileException(CFileException::badSeek, m_path);
    }
    const HANDLE handle = keep.Handle;
    const auto done = ReadUntilEnd(
        buffer, count, [handle, offset](char* to, DWORD size, std::size_t sofar, DWORD& got) {
            // Worked out anew for each chunk, because the offset handed to ReadFile is absolute:
            // offset 1000 with 60 bytes done reads at 1060.
            const std::uint64_t from = offset + sofar;
            // File offsets are signed 64-bit numbers in Windows. Success with got at 0 makes
            // ReadUntilEnd stop as at the end of the file.
            if (from > static_cast<std::uint64_t>(INT64_MAX)) {
                got = 0; // beyond any file's end
                return TRUE;
            }
            // The offset travels as two 32-bit halves: 0x100000010 gives Offset 0x10 and
            // OffsetHigh 1. The handle was opened without FILE_FLAG_OVERLAPPED, so the call still
            // returns when the read is over.
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(from);
            where.OffsetHigh = static_cast<DWORD>(from >> 32);
            return ReadFile(handle, to, size, &got, &where);
        });
    if (!done) {
        // The exception takes its cause from GetLastError() before keep is destroyed, so the seek
        // that restores the position cannot alter it.
        ThrowLastError();
    }
    return *done;
}

void CFile::Write(const void* buffer, std::size_t count) {
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto chunk = static_cast<DWORD>(std::min(count - done, kChunk));
        DWORD put = 0;
        if (!WriteFile(Native(m_handle), at + done, chunk, &put, nullptr)) {
            ThrowLastError();
        }
        // Success with nothing written would repeat the same chunk for ever; it is told as a full
        // disk instead.
        if (put == 0) {
            throw CFileException(CFileException::diskFull, m_path);
        }
        done += put;
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    const DWORD method = from == begin ? FILE_BEGIN : from == current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    // The cause is badSeek whatever GetLastError() says, for instance when the target lies before
    // the start of the file.
    if (!SetFilePointerEx(Native(m_handle), distance, &position, method)) {
        throw CFileException(CFileException::badSeek, m_path);
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint64_t CFile::GetLength() const {
    LARGE_INTEGER size{};
    // Leaves the file pointer alone, unlike finding the length by a seek to the end.
    if (!GetFileSizeEx(Native(m_handle), &size)) {
        ThrowLastError();
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void CFile::Close() {
    if (!IsOpen()) {
        return;
    }
    // The handle is cleared before the result is known, so after a throw the object counts as
    // closed and the destructor does not close it a second time.
    if (!CloseHandle(Native(std::exchange(m_handle, kInvalidHandle)))) {
        ThrowLastError();
    }
}

// Does nothing on a closed object, which lets the opening methods and the destructor call it
// without asking first.
void CFile::Abort() noexcept {
    if (IsOpen()) {
        CloseHandle(Native(std::exchange(m_handle, kInvalidHandle)));
    }
}

// Call it right after the failing function, while GetLastError() still belongs to it. CauseOf is
// used directly, without the length check: the path has already been opened.
void CFile::ThrowLastError() const {
    throw CFileException(CauseOf(GetLastError()), m_path);
}

bool CFile::Remove(const std::string& path) noexcept {
    try {
        // Widening the path may throw, and an exception that left this noexcept function would end
        // the program.
        return DeleteFileW(WidePath(path).c_str()) != 0;
    } catch (...) {
        return false; // the wide name could not be had
    }
}
