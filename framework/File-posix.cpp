/*
 * Carries out the file class with POSIX calls on a descriptor kept in m_handle. Open and CreateNew
 * first drop whatever the object held and store the new descriptor and path after the checks have
 * passed, so a failed open leaves the object closed. Reads and writes loop until the count is met,
 * the file ends or an error other than an interruption comes. The errno value then goes through
 * FileErrorCause to become the CFileException that is thrown or reported.
 */
#include "File.h"

#include "FileErrorCause.h"
#include "PathParts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ParentFolderExists(const std::string& path) {
    const std::string parent = FolderPart(path);
    if (parent.empty()) {
        return true; // the current directory
    }
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

CFileException::Cause FileErrorCause(unsigned long code, const std::string& path) {
    switch (static_cast<int>(code)) {
    case ENOENT:
        // ENOENT is the same for a missing file and a missing folder above it, so the parent is
        // looked up to tell the two apart.
        return ParentFolderExists(path) ? CFileException::fileNotFound : CFileException::badPath;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return CFileException::accessDenied;
    // What flock gives, with LOCK_NB, when another opener holds the lock.
    case EWOULDBLOCK:
        return CFileException::sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CFileException::diskFull;
    case EIO:
        return CFileException::hardIO;
    case EMFILE:
    case ENFILE:
        return CFileException::tooManyOpenFiles;
    case EBADF:
        return CFileException::invalidFile;
    // CheckExisting returns ENODEV for what is neither a folder nor a regular file, which is how a
    // pipe or a device gets its own message.
    case ENODEV:
        return CFileException::notRegularFile;
    case ESPIPE:
        return CFileException::badSeek;
    default:
        return CFileException::generic;
    }
}

namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Takes the lock that keeps every other opener out.
int Lock(int fd) {
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; an interruption by a
    // signal is tried again. Closing the descriptor gives the lock up, so there is no unlock call.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Refuses what an existing name may hold but never holds a movie: folders,
// named pipes, devices, sockets. Clears the O_NONBLOCK the open used. (A file
// just made by O_CREAT | O_EXCL needs none of this.)
int CheckExisting(int fd) {
    struct stat info {};
    // Asks about the descriptor, not the name, so the answer concerns the very file that was
    // opened even if the name has since been given to another.
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return ENODEV; // told as "not a regular file"
    }
    // The flags are read first so that clearing O_NONBLOCK leaves the other status flags as they
    // were.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        return errno;
    }
    return 0;
}

// Reads until count bytes are in or the file ends, one system call a
// readSome(to, size, doneSoFar), and retries what a signal cut short. The
// bytes read, or -1 with errno set.
template <typename ReadSome>
ssize_t ReadUntilEnd(void* buffer, std::size_t count, ReadSome readSome) {
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    // A short read is no end: with count 100 and a first read of 60, the next round asks for 40
    // bytes at buffer + 60. The loop stops early when a read gives 0.
    while (done < count) {
        // One call's result has to fit in ssize_t, hence the cap.
        const std::size_t chunk = std::min<std::size_t>(count - done, SSIZE_MAX);
        const ssize_t got = readSome(at + done, chunk, done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes from earlier rounds are not reported: the caller learns of the failure alone,
            // though the buffer may be partly filled.
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

bool CFile::Open(const std::string& path, unsigned /*flags: modeRead*/, CFileException* error) {
    // The file held before is given up even when the new one then fails to open.
    Abort();
    // O_NONBLOCK keeps a named pipe under the name from holding the open until
    // a peer comes; CheckExisting then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ReportFileError(error, static_cast<unsigned long>(errno), path);
        return false;
    }
    int failure = Lock(fd);
    if (failure == 0) {
        failure = CheckExisting(fd);
    }
    // The code was saved in failure, so whatever close() does to errno cannot change the cause
    // reported.
    if (failure != 0) {
        ::close(fd);
        ReportFileError(error, static_cast<unsigned long>(failure), path);
        return false;
    }
    m_handle = fd;
    m_path = path;
    return true;
}

CFile::CreateResult CFile::CreateNew(const std::string& path, CFileException* error, Hold hold) {
    Abort();
    // O_EXCL makes the test for the name and the creation one step, so no one can slip a file in
    // between, and it counts a link as existing. The mode 0666 is narrowed by the process's umask.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST) {
            return CreateResult::NameTaken;
        }
        ReportFileError(error, static_cast<unsigned long>(code), path);
        return CreateResult::Failed;
    }
    // With Hold::Briefly the lock is skipped and failure is 0, which counts as success.
    if (const int failure = hold == Hold::WhileOpen ? Lock(fd) : 0; failure != 0) {
        ::close(fd);
        ReportFileError(error, static_cast<unsigned long>(failure), path);
        return CreateResult::Failed;
    }
    m_handle = fd;
    m_path = path;
    return CreateResult::Created;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    const int fd = Fd(m_handle);
    // The third argument, the bytes done so far, goes unused: read() moves the file's position by
    // itself.
    const ssize_t done = ReadUntilEnd(buffer, count, [fd](char* to, std::size_t size, std::size_t) {
        return ::read(fd, to, size);
    });
    if (done < 0) {
        ThrowLastError();
    }
    return static_cast<std::size_t>(done);
}

std::size_t CFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    const int fd = Fd(m_handle);
    const ssize_t done =
        ReadUntilEnd(buffer, count, [fd, offset](char* to, std::size_t size, std::size_t sofar) {
            // pread() neither uses nor moves the position, so the place is worked out anew: offset
            // 1000 with 60 bytes done reads at 1060.
            const std::uint64_t from = offset + sofar;
            // off_t is signed, and a larger value would not survive the cast below. The 0 returned
            // ends the loop just as the end of the file does.
            if (from > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
                return ssize_t{0}; // beyond any file's end
            }
            return ::pread(fd, to, size, static_cast<off_t>(from));
        });
    if (done < 0) {
        ThrowLastError();
    }
    return static_cast<std::size_t>(done);
}

void CFile::Write(const void* buffer, std::size_t count) {
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, SSIZE_MAX);
        const ssize_t put = ::write(Fd(m_handle), at + done, chunk);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowLastError();
        }
        // Without this a write that takes nothing and reports no error would keep the loop going
        // for ever.
        if (put == 0) {
            throw CFileException(CFileException::diskFull, m_path);
        }
        done += static_cast<std::size_t>(put);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(Fd(m_handle), static_cast<off_t>(offset), whence);
    // Whatever errno says, a refused seek is told as badSeek; a place before the start of the file
    // is one such case.
    if (position < 0) {
        throw CFileException(CFileException::badSeek, m_path);
    }
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::GetLength() const {
    struct stat info {};
    // Takes the size from the descriptor, so the current position is not moved.
    if (::fstat(Fd(m_handle), &info) != 0) {
        ThrowLastError();
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void CFile::Close() {
    if (!IsOpen()) {
        return;
    }
    // The handle is cleared before close() runs. If the throw below happens, the object already
    // counts as closed, and the destructor's Abort() does not close the same number again, which
    // could by then belong to another file.
    const int fd = Fd(std::exchange(m_handle, kInvalidHandle));
    // The descriptor is gone after close() whatever it returns; EINTR is no failure.
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowLastError();
    }
}

// The destructor, move assignment and both ways of opening rely on this being harmless on a closed
// object and silent about a failed close.
void CFile::Abort() noexcept {
    if (IsOpen()) {
        ::close(Fd(std::exchange(m_handle, kInvalidHandle)));
    }
}

// Must come straight after the failing call, before anything else can set errno.
void CFile::ThrowLastError() const {
    throw CFileException(FileErrorCause(static_cast<unsigned long>(errno), m_path), m_path);
}

bool CFile::Remove(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0;
}
