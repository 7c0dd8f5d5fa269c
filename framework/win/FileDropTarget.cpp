/*
 * Passes files dragged over a window on to it as WM_DROPFILES. The constructor starts OLE, creates
 * a reference-counted Target and registers it; during a drag the system then calls DragEnter,
 * DragOver, and DragLeave or Drop on it. DragEnter notes in m_files whether the data holds files,
 * and Offered joins that flag with the effects the source allows and the accepting callback. Drop
 * copies the file list and posts the copy to the window.
 */
#include "framework/win/FileDropTarget.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstring>
#include <utility>

namespace {

// The one format taken: a CF_HDROP list in global memory, for no particular device (null) and as a
// whole (-1).
FORMATETC FilesFormat() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The dropped files as an HDROP of this process, or null.
HGLOBAL CopyOfFiles(IDataObject* data) {
    FORMATETC format = FilesFormat();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) {
        return nullptr;
    }
    HGLOBAL copy = nullptr;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        const void* from = GlobalLock(medium.hGlobal);
        copy = from != nullptr ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
        if (copy != nullptr) {
            std::memcpy(GlobalLock(copy), from, size);
            GlobalUnlock(copy);
        }
        if (from != nullptr) {
            GlobalUnlock(medium.hGlobal);
        }
    }
    // Gives up the source's memory, which is why the list was copied first: the posted message is
    // handled after this call.
    ReleaseStgMedium(&medium);
    return copy;
}

} // namespace

class CFileDropTarget::Target final : public IDropTarget {
  public:
    Target(HWND window, std::function<bool()> accepting)
        : m_window(window), m_accepting(std::move(accepting)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_count); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is held in a local because the member is gone once the object has deleted
        // itself.
        const LONG count = InterlockedDecrement(&m_count);
        if (count == 0) {
            delete this;
        }
        return static_cast<ULONG>(count);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC format = FilesFormat();
        m_files = data != nullptr && data->QueryGetData(&format) == S_OK;
        *effect = Offered(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = Offered(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        m_files = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        *effect = Offered(*effect);
        // Cleared only after Offered has read it; no DragLeave follows a drop.
        m_files = false;
        if (*effect == DROPEFFECT_NONE) {
            return S_OK;
        }
        const HGLOBAL files = CopyOfFiles(data);
        if (files == nullptr ||
            !PostMessageW(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0)) {
            // Without a successful post no handler will receive the block, so it is still owned
            // here.
            GlobalFree(files);
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

  private:
    // The files are copied, never moved: the window only reads them.
    DWORD Offered(DWORD allowed) const {
        // A source allowing copy and move (1 | 2 = 3) is answered with copy; one allowing only
        // move (2) gets none.
        return m_files && (allowed & DROPEFFECT_COPY) != 0 && Accepting() ? DROPEFFECT_COPY
                                                                          : DROPEFFECT_NONE;
    }
    bool Accepting() const {
        try {
            return m_accepting();
        } catch (...) {
            return false;
        }
    }

    HWND m_window;
    std::function<bool()> m_accepting;
    // Starts at 1 for the creator's own reference, which ~CFileDropTarget releases; registration
    // takes another.
    LONG m_count = 1;
    bool m_files = false;
};

CFileDropTarget::CFileDropTarget(HWND window, std::function<bool()> accepting) : m_window(window) {
    // S_FALSE, from a thread where OLE already runs, counts as success and needs its
    // OleUninitialize too.
    m_oleStarted = SUCCEEDED(OleInitialize(nullptr));
    if (!m_oleStarted) {
        return;
    }
    m_target = new Target(window, std::move(accepting));
    m_registered = RegisterDragDrop(window, m_target) == S_OK;
}

CFileDropTarget::~CFileDropTarget() {
    // Reverse order of the constructor: OLE lets go of the target, then the own reference goes,
    // and OLE is shut down last.
    if (m_registered) {
        RevokeDragDrop(m_window);
    }
    if (m_target != nullptr) {
        m_target->Release();
    }
    if (m_oleStarted) {
        OleUninitialize();
    }
}
