/*
 * Answers what stands at a path, lists and matches folder entries, makes folders and probes for
 * write access, all through the wide Win32 calls. Paths are widened on the way in and found names
 * narrowed on the way out. The two folder searches and MakeFolder turn system errors into
 * CFileException, while KindOfPath, FileSizeOf and CanMakeFilesIn fold failures into their return
 * values. Nothing is kept between calls, so an answer can be out of date as soon as it is given.
 */
#include "framework/FileSystem.h"

#include "framework/FileErrorCause.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"

#include <windows.h>

#include <utility>

namespace {

// Closes the search however the caller leaves.
struct Search {
    HANDLE Handle;
    ~Search() {
        // A search that failed to open has nothing to close.
        if (Handle != INVALID_HANDLE_VALUE) {
            FindClose(Handle);
        }
    }
};

// The names of the files (not folders) that FindFirstFileExW gives for
// pattern. Throws for every failure but "nothing there".
std::vector<std::string> FindFiles(const std::string& pattern, const std::string& nameInErrors) {
    WIN32_FIND_DATAW found{};
    Search search{FindFirstFileExW(WidePath(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0)};
    std::vector<std::string> names;
    if (search.Handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
            code == ERROR_NO_MORE_FILES) {
            return names;
        }
        throw CFileException(FileErrorCause(code, nameInErrors), nameInErrors);
    }
    // FindFirstFileExW has already filled found with the first match, so the body runs before
    // FindNextFileW is asked.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(Narrow(found.cFileName));
        }
    } while (FindNextFileW(search.Handle, &found));
    // FindNextFileW returns false both at the end and on failure; only the error code tells a full
    // list from one cut short.
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) {
        throw CFileException(FileErrorCause(code, nameInErrors), nameInErrors);
    }
    return names;
}

} // namespace

PathKind KindOfPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    // Every failure ends here, a refused access as well as an absent name, so Missing does not
    // prove that the name is free.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PathKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::File;
}

std::optional<std::vector<std::string>> FilesMatching(const std::string& argument) {
    const std::string folder = FolderPart(argument);
    // The search starts behind the folder part, so the question mark in "\\?\C:\a.mov" is no
    // wildcard: the folder part there is "\\?\C:\".
    if (argument.find_first_of("*?", folder.size()) == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> paths = FindFiles(argument, argument);
    // The search gives bare names, so the folder is put back: "card\*.mov" finding "a.mov" yields
    // "card\a.mov".
    for (std::string& name : paths) {
        name = JoinPath(folder, name);
    }
    return paths;
}

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
    const std::string pattern = JoinPath(folder, "*");
    WIN32_FIND_DATAW found{};
    Search search{FindFirstFileExW(WidePath(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0)};
    std::vector<FolderEntry> entries;
    if (search.Handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Unlike in FindFiles, ERROR_PATH_NOT_FOUND is not excused here: a missing folder throws
        // instead of passing for an empty one.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) {
            return entries; // a drive's root can be empty
        }
        throw CFileException(FileErrorCause(code, folder), folder);
    }
    do {
        FolderEntry entry;
        entry.Name = Narrow(found.cFileName);
        if (entry.Name == "." || entry.Name == "..") {
            // In a do-while loop, continue still runs the condition, so the search moves on to the
            // next entry.
            continue;
        }
        const DWORD attributes = found.dwFileAttributes;
        entry.Kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                     : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? PathKind::Other
                                                                  : PathKind::File;
        entry.IsLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.IsHiddenOrSystem =
            (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search.Handle, &found));
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) {
        throw CFileException(FileErrorCause(code, folder), folder);
    }
    return entries;
}

void MakeFolder(const std::string& path) {
    if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) {
        return;
    }
    // The code is saved first because KindOfPath makes a system call that can replace it.
    const DWORD code = GetLastError();
    // The system reports ERROR_ALREADY_EXISTS for a file of that name too, so only a folder counts
    // as success.
    if (code == ERROR_ALREADY_EXISTS && KindOfPath(path) == PathKind::Folder) {
        return;
    }
    throw CFileException(FileErrorCause(code, path), path);
}

std::optional<std::uint64_t> FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool CanMakeFilesIn(const std::string& folder) {
    const std::string probe =
        JoinPath(folder.empty() ? "." : folder,
                 "korvex-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp");
    // CREATE_NEW fails rather than open an existing file, so the probe cannot delete someone
    // else's on close. The process id in the name keeps concurrent processes apart.
    const HANDLE file = CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Only a refusal says the folder is closed; anything else (the name
        // taken) leaves it to the job.
        const DWORD code = GetLastError();
        return code != ERROR_ACCESS_DENIED && code != ERROR_WRITE_PROTECT;
    }
    // Closing the only handle also deletes the probe, through FILE_FLAG_DELETE_ON_CLOSE.
    CloseHandle(file);
    return true;
}
