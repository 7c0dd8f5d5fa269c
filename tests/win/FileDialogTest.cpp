// The open-file dialog: its settings and how its result is read, with the
// result buffer filled as the system fills it; and the system's own dialog
// (Wine's, under Wine) shown in this process and given a selection far beyond
// the name buffer installed, as a user pastes it into the file-name field.
#include "framework/win/FileDialog.h"

#include "RefusedAllocations.h"
#include "RunningKorvex.h"
#include "UserActions.h"
#include "WindowSearch.h"
#include "framework/WideText.h"
#include "framework/win/WinApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT;

// The application's name, which captions the framework's boxes.
constexpr const char* kAppName = "FileDialogTest";
// The file dialog's caption, to find it by.
constexpr const wchar_t* kTitle = L"Choose movies";

std::vector<std::string> AllPaths(const CFileDialog& dialog) {
    std::vector<std::string> paths;
    for (POSITION position = dialog.GetStartPosition(); position != nullptr;) {
        paths.push_back(dialog.GetNextPathName(position).Str());
    }
    return paths;
}

// What came of a selection put into the shown dialog's file-name field.
struct Chosen {
    bool Pasted = false;
    INT_PTR Result = 0;
    std::vector<std::string> Box; // the texts of a box that followed; empty when none came
};

// Shows the dialog and, beside it, pastes field into its file-name field and
// presses Open, then answers a box of the application's that follows.
Chosen ChooseIn(CFileDialog& dialog, const std::wstring& field) {
    Chosen chosen;
    std::atomic<bool> returned{false};
    std::thread user([&] {
        const DWORD process = GetCurrentProcessId();
        const HWND shown = WaitForWindow(process, "#32770", Narrow(kTitle));
        if (shown == nullptr) {
            return; // the dialog did not come: DoModal has failed
        }
        const FileDialogView view(shown);
        chosen.Pasted = view.Paste(field);
        if (!chosen.Pasted) {
            view.Cancel();
            return;
        }
        HWND box = nullptr;
        WaitUntil([&] {
            const std::vector<HWND> boxes = WindowsOf(process, "#32770", kAppName);
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr || returned;
        });
        if (box != nullptr) {
            chosen.Box = TextsOf(box);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    });
    chosen.Result = dialog.DoModal();
    returned = true;
    user.join();
    return chosen;
}

} // namespace

// What the caller gives reaches the system in the form it wants. The
// framework's own settings (Explorer style, its hook) show in what the system
// dialog does below.
TEST(FileDialog, SettingsReachTheSystemInItsForm) {
    CFileDialog dialog(TRUE, ".txt", nullptr, kFlags, "MovFile (*.mov) | *.mov; |All (*.*) |*.*||");
    EXPECT_EQ(dialog.m_ofn.Flags & kFlags, kFlags) << "a flag of the caller's was lost";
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

// 400 names need about 6,000 characters in the result, more than twice the
// buffer that Korvex installs. Wine's dialog copies a selection into the
// buffer without measuring it; a stretch behind the installed buffer shows
// whether anything ran past its end. Without memory for the selection (on
// the dialog's thread: the driver beside it allocates as usual), the
// selection is dropped as a cancel before anything is copied.
TEST(FileDialog, ASelectionBeyondTheInstalledBufferUnderTheSystemsDialog) {
    constexpr DWORD kInstalled = 2562;
    constexpr std::size_t kBehind = 16384;
    constexpr wchar_t kUntouched = L'#';
    // Refuses the field's text and any buffer that would hold the selection.
    constexpr std::size_t kRefusedFrom = 4096;

    const CWinApp app(kAppName);
    const TempFolder folder;
    std::vector<std::string> names;
    std::wstring field;
    for (int i = 0; i < 400; ++i) {
        // A stride through the numbers: an order that sorting would not give.
        names.push_back("take-" + std::to_string(1000 + i * 149 % 400) + ".mov");
        field += L"\"" + Widen(names.back()) + L"\" ";
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(Narrow((folder.Path() / Widen(name)).wstring()));
    }

    const struct {
        const char* name;
        bool memory;
        INT_PTR result;
        std::vector<std::string> paths;
        std::vector<std::string> box;
    } cases[] = {
        {"memory to hold it: taken whole, in its order", true, IDOK, paths, {}},
        {"no memory for it: dropped after the box", false, IDCANCEL, {}, {"OK", "Out of memory."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test's current folder stays where it is.
        CFileDialog dialog(TRUE, ".txt", nullptr, kFlags | OFN_NOCHANGEDIR, nullptr);
        dialog.m_ofn.lpstrTitle = kTitle;
        dialog.m_ofn.lpstrInitialDir = folder.Path().c_str();
        std::vector<wchar_t> installed(kInstalled + kBehind, kUntouched);
        installed[0] = L'\0';
        dialog.m_ofn.lpstrFile = installed.data();
        dialog.m_ofn.nMaxFile = kInstalled;

        std::optional<RefusedAllocations> refused;
        if (!c.memory) {
            refused.emplace(kRefusedFrom);
            ASSERT_THROW(::operator delete(::operator new(kRefusedFrom)), std::bad_alloc)
                << "the memory is there all the same";
        }
        const Chosen chosen = ChooseIn(dialog, field);
        refused.reset();

        ASSERT_TRUE(chosen.Pasted) << "the file-name field did not take the names";
        EXPECT_EQ(chosen.Result, c.result);
        EXPECT_EQ(chosen.Box, c.box);
        EXPECT_EQ(AllPaths(dialog), c.paths);
        EXPECT_TRUE(std::all_of(installed.begin() + 1, installed.end(), [&](wchar_t ch) {
            return ch == kUntouched;
        })) << "the dialog wrote into the installed buffer or past its end";
    }
}

// One name whose full path is longer than the name buffer installed, as a
// path beyond MAX_PATH is longer than the object's own: the buffer grows to
// hold it, where the system would refuse the selection.
TEST(FileDialog, OneNameBeyondTheInstalledBufferIsTakenWhole) {
    const CWinApp app(kAppName);
    const TempFolder folder;
    WriteFile(folder / "take.mov", {});
    CFileDialog dialog(TRUE, ".txt", nullptr, kFlags | OFN_NOCHANGEDIR, nullptr);
    dialog.m_ofn.lpstrTitle = kTitle;
    dialog.m_ofn.lpstrInitialDir = folder.Path().c_str();
    std::vector<wchar_t> installed(8, L'\0');
    dialog.m_ofn.lpstrFile = installed.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(installed.size());

    const Chosen chosen = ChooseIn(dialog, L"take.mov");
    ASSERT_TRUE(chosen.Pasted);
    EXPECT_EQ(chosen.Result, IDOK);
    EXPECT_EQ(AllPaths(dialog), std::vector<std::string>{folder / "take.mov"});
}
