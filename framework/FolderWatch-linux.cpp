#include "FolderWatch.h"

#include <cerrno>

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kFreeingEvents =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// File systems whose changes by other machines never reach inotify.
bool IsRemoteFileSystem(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return true;
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE
    case 0x01021997: // 9P
    case 0x73757245: // Coda
    case 0x564C:     // NCP
    case 0x7461636F: // OCFS2
    case 0x47504653: // GPFS
    case 0x00C36400: // Ceph
        return true;
    default:
        return false;
    }
}

} // namespace

struct FolderWatch::Pending {};

FolderWatch::FolderWatch(const std::string& folder) {
    if (DisabledByEnvironment() || IsRemoteFileSystem(folder)) {
        return;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::inotify_add_watch(fd, folder.c_str(), kFreeingEvents | IN_ONLYDIR) < 0) {
        ::close(fd);
        return;
    }
    m_handle = fd;
}

FolderWatch::~FolderWatch() {
    Stop();
}

void FolderWatch::Stop() {
    if (m_handle != kNone) {
        ::close(static_cast<int>(m_handle));
        m_handle = kNone;
    }
}

bool FolderWatch::NamesMayHaveBeenFreed() {
    if (!IsActive()) {
        return true;
    }
    // Events are queued by the call that removes the entry, before it returns,
    // so whatever happened before this call is seen here.
    bool freed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(m_handle), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                return freed;
            }
            Stop();
            return true;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask &
                 (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
                Stop(); // the watch no longer covers the folder
                return true;
            }
            if ((event->mask & kFreeingEvents) != 0) {
                freed = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
