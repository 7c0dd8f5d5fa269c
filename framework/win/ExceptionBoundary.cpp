#include "ExceptionBoundary.h"

#include "MessageBox.h"
#include "framework/FileException.h"
#include "framework/MemoryException.h"

#include <windows.h>

#include <new>
#include <string>

namespace {

constexpr UINT kOutOfMemoryType = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL;

// Shown without allocating, for when the box itself runs out of memory.
void ShowOutOfMemory() noexcept {
    MessageBoxW(nullptr, L"Out of memory.", nullptr, kOutOfMemoryType);
}

void Show(const char* text, UINT type) noexcept {
    try {
        AfxMessageBox(text, type);
    } catch (...) {
        ShowOutOfMemory();
    }
}

} // namespace

void ReportCurrentException() noexcept {
    try {
        throw;
    } catch (const CFileException& error) {
        std::string text;
        try {
            text = error.GetErrorMessage();
        } catch (...) {
            ShowOutOfMemory();
            return;
        }
        Show(text.c_str(), MB_OK | MB_ICONSTOP);
    } catch (const CMemoryException&) {
        Show(kOutOfMemoryMessage, kOutOfMemoryType);
    } catch (const std::bad_alloc&) {
        Show(kOutOfMemoryMessage, kOutOfMemoryType);
    } catch (const std::exception& error) {
        Show(error.what(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        Show("An unknown error occurred.", MB_OK | MB_ICONSTOP);
    }
}
