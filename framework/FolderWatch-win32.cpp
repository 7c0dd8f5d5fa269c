#include "FolderWatch.h"

#include "WideText.h"

#include <new>

#include <windows.h>

// One overlapped ReadDirectoryChangesW read at a time. Every creation in the
// folder (the job's own pictures too) ends a pending read, and each read
// costs a system call and its completion a wake-up (under Wine, a round trip
// to its server and a signal). So a read that has ended is started again
// only kRest after the previous start: in between, the system keeps the
// folder's changes for the handle and hands them all to the next read.
struct FolderWatch::Pending {
    OVERLAPPED overlapped{};
    bool reading = false;
    ULONGLONG started = 0; // GetTickCount64 at the last start
    alignas(DWORD) unsigned char buffer[64 * 1024];
};

namespace {

HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Removals and renames only: FILE_NOTIFY_CHANGE_FILE_NAME and _DIR_NAME
// report creations too, which are told apart by the action below.
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

bool StartRead(HANDLE folder, FolderWatch::Pending& pending) {
    ResetEvent(pending.overlapped.hEvent);
    pending.started = GetTickCount64();
    pending.reading = ReadDirectoryChangesW(folder, pending.buffer, sizeof pending.buffer, FALSE,
                                            kFilter, nullptr, &pending.overlapped, nullptr) != 0;
    return pending.reading;
}

} // namespace

FolderWatch::FolderWatch(const std::string& folder) {
    if (DisabledByEnvironment()) {
        return;
    }
    const HANDLE handle =
        CreateFileW(WidePath(folder).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_pending = new (std::nothrow) Pending;
    if (m_pending == nullptr) {
        Stop();
        return;
    }
    m_pending->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_pending->overlapped.hEvent == nullptr || !StartRead(handle, *m_pending)) {
        Stop();
    }
}

FolderWatch::~FolderWatch() {
    Stop();
}

void FolderWatch::Stop() {
    if (m_handle != kNone) {
        const HANDLE handle = Native(m_handle);
        if (m_pending != nullptr && m_pending->reading) {
            // The read must be over before its buffer goes.
            CancelIoEx(handle, &m_pending->overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(handle, &m_pending->overlapped, &ignored, TRUE);
        }
        CloseHandle(handle);
        m_handle = kNone;
    }
    if (m_pending != nullptr) {
        if (m_pending->overlapped.hEvent != nullptr) {
            CloseHandle(m_pending->overlapped.hEvent);
        }
        delete m_pending;
        m_pending = nullptr;
    }
}

bool FolderWatch::NamesMayHaveBeenFreed() {
    if (!IsActive()) {
        return true;
    }
    const HANDLE handle = Native(m_handle);
    bool freed = false;
    if (m_pending->reading) {
        // Looked at in memory first: GetOverlappedResult asks the system
        // (under Wine, a round trip to its server) even when nothing came.
        if (!HasOverlappedIoCompleted(&m_pending->overlapped)) {
            return false;
        }
        DWORD size = 0;
        if (!GetOverlappedResult(handle, &m_pending->overlapped, &size, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE) {
                return false;
            }
            Stop(); // the folder went or the watch broke
            return true;
        }
        m_pending->reading = false;
        if (size == 0) {
            freed = true; // the system's buffer overflowed: changes were lost
        }
        for (DWORD at = 0; at < size;) {
            const auto* info =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(m_pending->buffer + at);
            if (info->Action == FILE_ACTION_REMOVED ||
                info->Action == FILE_ACTION_RENAMED_OLD_NAME) {
                freed = true;
            }
            if (info->NextEntryOffset == 0) {
                break;
            }
            at += info->NextEntryOffset;
        }
    }
    if (!m_pending->reading &&
        GetTickCount64() - m_pending->started >= static_cast<ULONGLONG>(kRest.count()) &&
        !StartRead(handle, *m_pending)) {
        Stop();
        return true;
    }
    return freed;
}
