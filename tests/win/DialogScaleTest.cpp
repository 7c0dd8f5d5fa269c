// Korvex.exe's dialog at the display's scale: every control wholly inside
// the dialog, at 96 DPI in every run of the dialog tests and at 144 DPI in a
// Wine prefix of its own (DialogScaleTest.sh), where the dialog must also be
// 1.5 times its size at 96 DPI.
//
// KORVEX_DIALOG_DPI: the DPI the display must be set to (default: any).
// KORVEX_DIALOG_SIZE_FILE: at 96 DPI, where the dialog's inside size is written; at
// any other DPI, where the size at 96 DPI is read from.
#include "RunningKorvex.h"
#include "UserActions.h"
#include "WindowSearch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// This thread sees other programs' windows in their own pixels for the
// object's life, not scaled to 96 DPI as a program without awareness would.
class PerMonitorAware {
  public:
    PerMonitorAware()
        : m_previous(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {}
    ~PerMonitorAware() { SetThreadDpiAwarenessContext(m_previous); }
    PerMonitorAware(const PerMonitorAware&) = delete;
    PerMonitorAware& operator=(const PerMonitorAware&) = delete;

  private:
    DPI_AWARENESS_CONTEXT m_previous;
};

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

TEST(KorvexDialogScale, EveryControlLiesWhollyInsideAtTheDisplaysScale) {
    const std::string dpiText = Environment("KORVEX_DIALOG_DPI");
    const PerMonitorAware aware;
    const TempFolder folder;
    RunningKorvex korvex(folder.Path());
    const HWND dialog = korvex.Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(korvex.Settle());
    const UINT dpi = GetDpiForWindow(dialog);
    if (!dpiText.empty()) {
        ASSERT_EQ(dpi, std::stoul(dpiText)) << "the display is not at the DPI the test is for";
    }

    RECT window{};
    RECT client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    std::cout << "dialog at " << dpi << " DPI: " << Width(window) << " x " << Height(window)
              << ", inside " << Width(client) << " x " << Height(client) << "\n";
    for (const HWND control : ChildrenOf(dialog)) {
        SCOPED_TRACE(TextOf(control) + " (" + ClassOf(control) + ")");
        RECT inDialog{};
        GetWindowRect(control, &inDialog);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&inDialog), 2);
        std::cout << "  " << ClassOf(control) << " \"" << TextOf(control) << "\": " << inDialog.left
                  << ", " << inDialog.top << ", " << Width(inDialog) << " x " << Height(inDialog);
        EXPECT_GE(inDialog.left, client.left);
        EXPECT_GE(inDialog.top, client.top);
        EXPECT_LE(inDialog.right, client.right);
        EXPECT_LE(inDialog.bottom, client.bottom);
        std::cout << "\n";
    }

    const std::string sizeFile = Environment("KORVEX_DIALOG_SIZE_FILE");
    if (sizeFile.empty()) {
        return;
    }
    if (dpi == 96) {
        std::ofstream(sizeFile) << Width(client) << ' ' << Height(client) << '\n';
        return;
    }
    int widthAt96 = 0;
    int heightAt96 = 0;
    std::ifstream(sizeFile) >> widthAt96 >> heightAt96;
    ASSERT_GT(widthAt96, 0) << "no size at 96 DPI in " << sizeFile;
    // The inside, which the template's dialog units fill: they follow the
    // font, whose height is rounded to whole pixels at each scale (13 at 96
    // DPI, 19 rather than 19.5 at 144 under Wine), so within 3 %. The frame
    // around it is the system's: Wine draws it unscaled in its desktop.
    const double scale = dpi / 96.0;
    EXPECT_NEAR(Width(client), widthAt96 * scale, widthAt96 * scale * 0.03)
        << "width at 96 DPI: " << widthAt96;
    EXPECT_NEAR(Height(client), heightAt96 * scale, heightAt96 * scale * 0.03)
        << "height at 96 DPI: " << heightAt96;
}
