#include "FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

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

// One inotify instance serves every watch of the process and is never
// closed: closing an instance waits for the kernel's readers to finish, which
// takes tens of milliseconds, once per movie, where adding and removing a
// watch on a live instance does not wait.
struct SharedInstance {
    std::mutex lock;
    int fd = -1;
    std::map<int, std::vector<FolderWatch::Pending*>> watchers; // by watch descriptor
};

SharedInstance& Shared() {
    static SharedInstance* instance = new SharedInstance; // lives as long as the process
    return *instance;
}

} // namespace

struct FolderWatch::Pending {
    int descriptor = -1;
    bool freed = false;
    bool broken = false;
    std::chrono::steady_clock::time_point lastRead; // of the kernel's queue
};

namespace {

// Reads every queued event and hands it to the watches it concerns. The
// caller holds the lock.
void Drain(SharedInstance& shared) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(shared.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Events were lost: any name of any watched folder may be free.
                for (auto& [descriptor, watchers] : shared.watchers) {
                    for (FolderWatch::Pending* watcher : watchers) {
                        watcher->freed = true;
                    }
                }
                continue;
            }
            const auto found = shared.watchers.find(event->wd);
            if (found == shared.watchers.end()) {
                continue; // a watch already removed
            }
            // The folder itself went, or the kernel dropped the watch: the
            // watch no longer covers the folder.
            const bool broken =
                (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0;
            const bool freed = (event->mask & kFreeingEvents) != 0;
            for (FolderWatch::Pending* watcher : found->second) {
                watcher->freed = watcher->freed || freed;
                watcher->broken = watcher->broken || broken;
            }
        }
    }
}

} // namespace

FolderWatch::FolderWatch(const std::string& folder) {
    if (DisabledByEnvironment() || IsRemoteFileSystem(folder)) {
        return;
    }
    SharedInstance& shared = Shared();
    const std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.fd < 0) {
        shared.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (shared.fd < 0) {
            return;
        }
    }
    // Whatever is queued belongs to the time before this watch.
    Drain(shared);
    const int descriptor =
        ::inotify_add_watch(shared.fd, folder.c_str(), kFreeingEvents | IN_ONLYDIR);
    if (descriptor < 0) {
        return;
    }
    m_pending = new (std::nothrow) Pending;
    if (m_pending == nullptr) {
        if (shared.watchers.find(descriptor) == shared.watchers.end()) {
            ::inotify_rm_watch(shared.fd, descriptor);
        }
        return;
    }
    m_pending->descriptor = descriptor;
    m_pending->lastRead = std::chrono::steady_clock::now();
    shared.watchers[descriptor].push_back(m_pending);
    m_handle = descriptor;
}

FolderWatch::~FolderWatch() {
    Stop();
}

void FolderWatch::Stop() {
    if (m_pending == nullptr) {
        return;
    }
    SharedInstance& shared = Shared();
    const std::lock_guard<std::mutex> hold(shared.lock);
    const auto found = shared.watchers.find(m_pending->descriptor);
    if (found != shared.watchers.end()) {
        std::erase(found->second, m_pending);
        if (found->second.empty()) {
            shared.watchers.erase(found);
            ::inotify_rm_watch(shared.fd, m_pending->descriptor);
        }
    }
    delete m_pending;
    m_pending = nullptr;
    m_handle = kNone;
}

bool FolderWatch::NamesMayHaveBeenFreed() {
    if (!IsActive()) {
        return true;
    }
    bool broken = false;
    bool freed = false;
    {
        SharedInstance& shared = Shared();
        const std::lock_guard<std::mutex> hold(shared.lock);
        // Events are queued by the call that removes the entry, before it
        // returns, so whatever happened before the last read is seen. The
        // clock is read without a system call; the queue only after a rest.
        const auto now = std::chrono::steady_clock::now();
        if (now - m_pending->lastRead >= kRest) {
            Drain(shared);
            m_pending->lastRead = now;
        }
        broken = m_pending->broken;
        freed = std::exchange(m_pending->freed, false);
    }
    if (broken) {
        Stop();
        return true;
    }
    return freed;
}
