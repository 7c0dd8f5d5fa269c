/*
 * Simulates a file drop on a window by running a real OLE drag with no hand on the mouse.
 * DragFilesOnto places the cursor, then blocks in DoDragDrop, which asks the drop source when to
 * stop and lets the target read the paths from the data object. Both objects live on the stack
 * inside the span between OleInitialize and OleUninitialize, so they must outlast the drag but not
 * OLE itself.
 */
#include "DragFiles.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace {

// The files as a DROPFILES block: the header, then each path and its 0, then
// one more 0.
HGLOBAL DropFiles(const std::vector<std::wstring>& paths) {
    // The extra wchar_t is the closing 0 of the list. One path of 4 characters takes 20 + 2 + 5 *
    // 2 = 32 bytes.
    SIZE_T size = sizeof(DROPFILES) + sizeof(wchar_t);
    for (const std::wstring& path : paths) {
        size += (path.size() + 1) * sizeof(wchar_t);
    }
    // The zero fill matters: the loop below writes each path with its own 0 but never the list's
    // last one.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    // A byte offset from the start of the block, so the paths must begin right behind the header.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* at = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& path : paths) {
        std::memcpy(at, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        at += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

FORMATETC FilesFormat() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Lives on the caller's stack for the drag: the counts only keep COM's rules.
class FileData final : public IDataObject {
  public:
    explicit FileData(const std::vector<std::wstring>& paths) : m_files(DropFiles(paths)) {}
    ~FileData() { GlobalFree(m_files); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IDataObject) {
            *out = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_count; }

    // Hands out a fresh copy each time. With pUnkForRelease null the receiver frees the block it
    // gets, while m_files stays with this object until its destructor.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) {
            return DV_E_FORMATETC;
        }
        const SIZE_T size = GlobalSize(m_files);
        const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(copy), GlobalLock(m_files), size);
        GlobalUnlock(m_files);
        GlobalUnlock(copy);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // tymed is a set of bits: a caller may offer several media, and global memory need only be
        // among them.
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // COM wants ptd cleared even when the call reports that it does nothing.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        FORMATETC format = FilesFormat();
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    HGLOBAL m_files;
    // Starts at 1 for the stack's own hold, so balanced AddRef and Release calls never reach 0;
    // Release deletes nothing in any case.
    ULONG m_count = 1;
};

// Lets go as soon as the drag has looked once where it is.
class LetGoAtOnce final : public IDropSource {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IDropSource) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_count; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape) {
            return DRAGDROP_S_CANCEL;
        }
        // Calls one and two continue the drag; the third makes m_asked 3 and drops. The mouse
        // button state is ignored, as nothing here presses a button.
        return ++m_asked > 2 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

  private:
    ULONG m_count = 1;
    int m_asked = 0;
};

} // namespace

DragResult DragFilesOnto(HWND target, const std::vector<std::wstring>& paths) {
    DragResult result;
    // On failure the caller gets the defaults, E_FAIL and no effect. S_FALSE, OLE already running
    // on this thread, passes and still needs the matching OleUninitialize.
    if (FAILED(OleInitialize(nullptr))) {
        return result;
    }
    RECT area{};
    GetWindowRect(target, &area);
    // Must precede the drag, which looks for its target under the cursor. Edges at 100 and 500
    // give 300, in screen coordinates.
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    {
        // The inner block destroys both objects before OLE is shut down.
        FileData data(paths);
        LetGoAtOnce source;
        result.Outcome = DoDragDrop(&data, &source, DROPEFFECT_COPY, &result.Effect);
    }
    OleUninitialize();
    return result;
}
