// Our CDialog on a real template: what the user sees when a handler fails.
#include "framework/win/Dialog.h"
#include "TestDialogs.h"
#include "WindowSearch.h"
#include "framework/FileException.h"
#include "framework/MemoryException.h"
#include "framework/win/WinApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A dialog whose button runs act, and counts the calls.
class ActingDialog : public CDialog {
  public:
    explicit ActingDialog(std::function<void()> act)
        : CDialog(IDD_TEST_DIALOG), m_act(std::move(act)) {}

    // Counted on the dialog's thread; the tests read it once DoModal has returned, so it needs no
    // lock.
    int m_calls = 0;

  protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMapEntry entries[] = {
            MapControl(BN_CLICKED, IDC_TEST_ACT, &ActingDialog::OnAct),
        };
        // Both tables are static because the returned pointer must outlive the call. The qualified
        // call fetches the base class's map, to which messages not listed here are left; an
        // unqualified one would call this override again.
        static const MessageMap map{CDialog::GetMessageMap(), entries};
        return &map;
    }

    void OnAct() {
        // Counts before acting, so a call that throws is counted too.
        ++m_calls;
        m_act();
    }

  private:
    std::function<void()> m_act;
};

// What the user saw after pressing the button.
struct Seen {
    // The defaults stand for "nothing seen": without a dialog or a box they are what the test
    // gets.
    bool BoxAppeared = false;
    std::vector<std::string> Texts;
    HWND Owner = nullptr;
    bool Topmost = false;
    HICON Icon = nullptr;
    bool DialogStayedOpen = false;
};

// Presses the dialog's button, looks at the box that comes, answers it, then
// closes the dialog; runs beside the dialog's own thread.
Seen PressAndLook(const std::string& caption) {
    Seen seen;
    const DWORD process = GetCurrentProcessId();
    const HWND dialog = WaitForWindow(process, "#32770", "Test dialog");
    if (dialog == nullptr) {
        return seen;
    }
    // Posted, not sent: SendMessage would return only after the handler had, and a box shown for
    // its failure would keep this thread from ever answering it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_TEST_ACT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_TEST_ACT)));
    // Message boxes and dialogs share the class #32770, so the caption has to tell them apart.
    if (const HWND box = WaitForWindow(process, "#32770", caption, dialog)) {
        seen.BoxAppeared = true;
        seen.Texts = TextsOf(box);
        seen.Owner = GetWindow(box, GW_OWNER);
        // A system-modal message box carries WS_EX_TOPMOST, which is how the test recognises one.
        seen.Topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsIconStatic(child)) {
                seen.Icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            }
        }
        // Everything about the box is read before this, as OK destroys it. Waiting until it is
        // gone means the dialog is looked at after the failure was dealt with.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        WaitUntilGone(box);
    }
    seen.DialogStayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    // Cancels whether or not a box came, since DoModal on the other thread returns only when the
    // dialog closes.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return seen;
}

} // namespace

TEST(DialogExceptionBoundary, AFailingHandlerIsShownAndTheDialogStaysOpen) {
    // The application's name is also the caption PressAndLook waits for.
    CWinApp app("BoundaryTest");
    // With a null instance these are the system's shared icons, so handles can be compared
    // directly and must not be destroyed.
    const HICON stop = LoadIconW(nullptr, IDI_HAND);
    const HICON warning = LoadIconW(nullptr, IDI_EXCLAMATION);
    const struct {
        const char* name;
        std::function<void()> act;
        const char* text;
        HICON icon;
        bool systemModal;
    } cases[] = {
        {"file error",
         [] { throw CFileException(CFileException::sharingViolation, "C:\\movies\\clip.mov"); },
         "A sharing violation occurred while accessing C:\\movies\\clip.mov.", stop, false},
        {"file not found",
         [] { throw CFileException(CFileException::fileNotFound, "D:\\a b.mov"); },
         "D:\\a b.mov was not found.", stop, false},
        {"framework's memory exception", [] { throw CMemoryException(); }, "Out of memory.",
         warning, true},
        {"standard memory exception", [] { throw std::bad_alloc(); }, "Out of memory.", warning,
         true},
        {"anything else", [] { throw std::runtime_error("Something odd."); }, "Something odd.",
         stop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActingDialog dialog(c.act);
        // Set anew in each round, before DoModal, because the dialog lives for one round only.
        app.m_pMainWnd = &dialog;
        Seen seen;
        // DoModal blocks this thread until the dialog closes, so the user's part needs a thread of
        // its own.
        std::thread user([&] { seen = PressAndLook("BoundaryTest"); });
        const INT_PTR result = dialog.DoModal();
        // Only after the join may seen be read here.
        user.join();

        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dialog.m_calls, 1);
        ASSERT_TRUE(seen.BoxAppeared);
        std::vector<std::string> expected{c.text, "OK"};
        // The lists are compared element by element, so order matters: "OK" comes before "Out of
        // memory." because 'K' sorts before 'u'.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen.Texts, expected);
        EXPECT_NE(seen.Owner, nullptr) << "the box is not owned by the main window";
        EXPECT_EQ(seen.Topmost, c.systemModal);
        EXPECT_EQ(seen.Icon, c.icon);
        EXPECT_TRUE(seen.DialogStayedOpen);
    }
}

TEST(DialogExceptionBoundary, AHandlerThatReturnsShowsNothing) {
    CWinApp app("BoundaryTest");
    ActingDialog dialog([] {});
    app.m_pMainWnd = &dialog;
    bool closed = false;
    std::thread user([&] {
        const HWND window = WaitForWindow(GetCurrentProcessId(), "#32770", "Test dialog");
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_TEST_ACT, BN_CLICKED), 0);
        // Messages posted by one thread to one window arrive in order, so the button's handler is
        // called before the dialog is cancelled.
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        closed = WaitUntilGone(window);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    user.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialog.m_calls, 1);
}

TEST(Dialog, DoModalOnAMissingTemplateFails) {
    class Missing : public CDialog {
      public:
        Missing() : CDialog(4321) {}
    } dialog;
    // No template has this number, so DoModal returns -1 at once, and no second thread is needed
    // to close anything.
    EXPECT_EQ(dialog.DoModal(), -1);
}
