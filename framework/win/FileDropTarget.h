#pragma once

#include <windows.h>

#include <functional>

// Makes a window a target of OLE drags of files, which is how Explorer and
// most file managers drag: a drop of files reaches the window as
// WM_DROPFILES with an HDROP of its own (which the handler gives back with
// DragFinish), posted, so that the window works on it after the drag has
// ended, never inside the drag's call. While accepting() is false the window
// offers no drop. OLE is started on the calling thread for the object's life
// and the window registered; both are undone when the object goes, which
// must be before the window is destroyed. Nothing thrown in accepting()
// leaves the system's calls: it counts as false.
class CFileDropTarget {
  public:
    CFileDropTarget(HWND window, std::function<bool()> accepting);
    ~CFileDropTarget();
    CFileDropTarget(const CFileDropTarget&) = delete;
    CFileDropTarget& operator=(const CFileDropTarget&) = delete;

    // Whether the window is registered (OLE could be started).
    bool Registered() const { return m_registered; }

  private:
    class Target;

    HWND m_window;
    Target* m_target = nullptr;
    bool m_oleStarted = false;
    bool m_registered = false;
};
