// The open-file dialog's settings and how its result is read, without
// showing it: the result buffer is filled as the system fills it.
#include "framework/win/FileDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT;

std::vector<std::string> AllPaths(const CFileDialog& dialog) {
    std::vector<std::string> paths;
    for (POSITION position = dialog.GetStartPosition(); position != nullptr;) {
        paths.push_back(dialog.GetNextPathName(position).Str());
    }
    return paths;
}

} // namespace

TEST(FileDialog, SettingsReachTheSystemInItsForm) {
    CFileDialog dialog(TRUE, ".txt", nullptr, kFlags, "MovFile (*.mov) | *.mov; |All (*.*) |*.*||");
    EXPECT_EQ(dialog.m_ofn.Flags, kFlags | OFN_EXPLORER); // no hook: none is installed
    EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrDefExt), L"txt");
    const wchar_t expectedFilter[] = L"MovFile (*.mov) \0 *.mov; \0All (*.*) \0*.*\0";
    EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFilter, sizeof expectedFilter / sizeof(wchar_t)),
              std::wstring(expectedFilter, sizeof expectedFilter / sizeof(wchar_t)));
    EXPECT_EQ(dialog.m_ofn.lpstrFile[0], L'\0');
    EXPECT_EQ(dialog.GetStartPosition(), nullptr);
}

TEST(FileDialog, ResultGivesFullPathsInTheOrderOfTheBuffer) {
    const struct {
        const char* name;
        std::wstring buffer; // as the system leaves it, terminators included
        WORD fileOffset;
        std::vector<std::string> paths;
    } cases[] = {
        {"one file", std::wstring(L"C:\\movies\\P1.mov\0", 17), 10, {"C:\\movies\\P1.mov"}},
        {"several files",
         std::wstring(L"C:\\movies\0P2.mov\0P1.mov\0P3.mov\0\0", 32),
         10,
         {"C:\\movies\\P2.mov", "C:\\movies\\P1.mov", "C:\\movies\\P3.mov"}},
        {"folder ending in a backslash",
         std::wstring(L"C:\\\0a.mov\0b.mov\0\0", 17),
         4,
         {"C:\\a.mov", "C:\\b.mov"}},
        {"folder ending in a slash",
         std::wstring(L"Z:/tmp/\0a.mov\0b.mov\0\0", 21),
         8,
         {"Z:/tmp/a.mov", "Z:/tmp/b.mov"}},
        {"names beyond ASCII",
         std::wstring(L"C:\\\x0444\x0438\x043B\x044C\x043C\0\x043A.mov\0x.mov\0\0", 20),
         9,
         {"C:\\фильм\\к.mov", "C:\\фильм\\x.mov"}},
        {"nothing chosen", std::wstring(L"\0", 1), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFileDialog dialog(TRUE, ".txt", nullptr, kFlags, nullptr);
        std::vector<wchar_t> names(2562, L'\0');
        std::copy(c.buffer.begin(), c.buffer.end(), names.begin());
        dialog.m_ofn.lpstrFile = names.data();
        dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
        dialog.m_ofn.nFileOffset = c.fileOffset;
        EXPECT_EQ(AllPaths(dialog), c.paths);
    }
}
