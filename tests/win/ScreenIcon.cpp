/*
 * Tells which icon a control of another process shows by drawing icons here and comparing them
 * with the screen. Draw renders an icon at the control's client size into Canvas bitmaps, OnScreen
 * copies the control's area from the screen, and Matches compares the two where the icon is
 * opaque. The icons are drawn once, while the screen is read anew at each poll. Since real screen
 * pixels count, a window lying over the control can prevent a match.
 */
#include "ScreenIcon.h"

#include "UserActions.h"

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

// A 32-bit top-down bitmap of the given size to draw into and read back.
class Canvas {
  public:
    Canvas(int width, int height) : m_dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The pixels belong to the bitmap and go with it; the pointer stays null when the bitmap
        // could not be made.
        m_bits = static_cast<const std::uint32_t*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        m_size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_dc; }
    Pixels Read() const {
        // GDI may hold drawing calls back in a batch; they must be carried out before the memory
        // is read directly.
        GdiFlush();
        if (m_bits == nullptr) {
            return {};
        }
        Pixels pixels(m_bits, m_bits + m_size);
        for (auto& pixel : pixels) {
            pixel &= 0xFFFFFF; // colour only: what the screen gives has no alpha
        }
        return pixels;
    }

  private:
    HDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    const std::uint32_t* m_bits = nullptr;
    std::size_t m_size = 0;
};

// The control's client area as the screen shows it.
Pixels OnScreen(HWND control, int width, int height) {
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    const Canvas canvas(width, height);
    // The device context of the whole screen, hence the origin in screen coordinates.
    const HDC screen = GetDC(nullptr);
    BitBlt(canvas.Dc(), 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return canvas.Read();
}

// The icon drawn at that size over black and over white: where the two agree,
// the icon covers the background fully.
struct Drawn {
    Pixels OverBlack;
    Pixels OverWhite;
};

Drawn Draw(HICON icon, int width, int height) {
    Drawn drawn;
    for (const int background : {BLACK_BRUSH, WHITE_BRUSH}) {
        const Canvas canvas(width, height);
        const RECT all{0, 0, width, height};
        FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(background)));
        DrawIconEx(canvas.Dc(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
        (background == BLACK_BRUSH ? drawn.OverBlack : drawn.OverWhite) = canvas.Read();
    }
    return drawn;
}

bool Matches(const Drawn& drawn, const Pixels& screen) {
    if (screen.size() != drawn.OverBlack.size()) {
        return false;
    }
    std::size_t covered = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        // An opaque red pixel is 0xFF0000 over both backgrounds and must be on the screen too. A
        // transparent one is 0 over black and 0xFFFFFF over white; it is skipped, because the
        // control's own background shows there.
        if (drawn.OverBlack[i] == drawn.OverWhite[i]) {
            ++covered;
            if (drawn.OverBlack[i] != screen[i]) {
                return false;
            }
        }
    }
    // Without a covered pixel nothing was compared, and an empty or fully transparent drawing
    // would match any screen.
    return covered > 0;
}

SIZE ClientSize(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    return {client.right - client.left, client.bottom - client.top};
}

} // namespace

bool ShowsIcon(HWND iconControl, HICON icon, DWORD deadline) {
    const SIZE size = ClientSize(iconControl);
    // Neither case can ever match, so the answer comes now and not after the deadline.
    if (icon == nullptr || size.cx <= 0 || size.cy <= 0) {
        return false;
    }
    const Drawn drawn = Draw(icon, size.cx, size.cy);
    return WaitUntil([&] { return Matches(drawn, OnScreen(iconControl, size.cx, size.cy)); },
                     deadline);
}

std::string SystemIconShown(HWND iconControl, DWORD deadline) {
    const SIZE size = ClientSize(iconControl);
    if (size.cx <= 0 || size.cy <= 0) {
        return "none";
    }
    const struct {
        LPCWSTR Id;
        const char* Name;
    } icons[] = {
        {IDI_WARNING, "warning"},
        {IDI_ERROR, "stop"},
        {IDI_INFORMATION, "information"},
        {IDI_QUESTION, "question"},
    };
    std::vector<Drawn> drawn;
    for (const auto& icon : icons) {
        // System icons loaded this way are shared and must not be destroyed.
        drawn.push_back(Draw(LoadIconW(nullptr, icon.Id), size.cx, size.cy));
    }
    std::string shown = "none";
    WaitUntil(
        [&] {
            const Pixels screen = OnScreen(iconControl, size.cx, size.cy);
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                if (Matches(drawn[i], screen)) {
                    // drawn was filled in the order of icons, so one index serves both.
                    shown = icons[i].Name;
                    return true;
                }
            }
            return false;
        },
        deadline);
    return shown;
}
