#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Tells, without blocking, whether a name in a folder may have become free:
// something in it was removed or renamed away, or the folder itself went,
// or the watch lost track. Creations never count: a new entry only takes a name.
//
// The watch reads the system's news of the folder at most every kRest: a
// read per frame would cost a system call per picture, more than the rest of
// a picture's naming. So a removal is told up to kRest after it returned (on
// Windows some milliseconds more, as the system delivers it late), and a name
// that another program frees during a run may be taken again that late.
//
// Where the platform or the file system gives no reliable watch (or the
// environment sets KORVEX_FOLDER_WATCH=off), IsActive() is false and callers
// must assume that any name may be free at any time.
class FolderWatch {
  public:
    static constexpr std::chrono::milliseconds kRest{100};

    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool IsActive() const { return m_handle != kNone; }

    // True when a name may have been freed since the watch began or since the
    // previous call that returned true. Once the watch fails it stops being
    // active and this keeps returning true.
    bool NamesMayHaveBeenFreed();

    // Whether the environment asks for every watch to be left off
    // (KORVEX_FOLDER_WATCH=off).
    static bool DisabledByEnvironment();

    // Platform state beyond the handle, defined by each platform's watch.
    struct Pending;

  private:
    static constexpr std::intptr_t kNone = -1;

    void Stop();

    std::intptr_t m_handle = kNone;
    Pending* m_pending = nullptr;
};
