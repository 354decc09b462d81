// The "button" class: push buttons, plain (BS_PUSHBUTTON) and default (BS_DEFPUSHBUTTON, with a
// heavier frame). A click (press and release over the button) or Space sends WM_COMMAND with
// the button's id and MAKELONG(button, BN_CLICKED) to the parent.
#include <unordered_map>

#include "platform/internal/bridge.h"
#include "platform/user/button_bevel.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::ctl {
namespace {

// Keeps a small state record per button window and turns mouse, keyboard and focus messages into
// changes of it, repainting after each visible change. ButtonProc is the entry point: it updates
// the record in States(), SetPressed and Redraw put the new look on screen, and Clicked tells the
// parent last of all. Mouse presses and Space presses are tracked by separate flags but share one
// pressed look.
struct ButtonState {
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the left button went down on it and is held
    bool spaceDown = false;
    bool focused = false;
};
std::unordered_map<HWND, ButtonState>& States() {
    static std::unordered_map<HWND, ButtonState> states;
    return states;
}

// Surface pixels hold red in the high byte, a COLORREF holds it in the low one: 0x000080 (blue
// 128) becomes 0x800000.
COLORREF ToColorRef(uint32_t pixel) {
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
}

void Draw(HWND wnd, HDC dc) {
    Surface* s = DCSurface(dc);
    if (!s) return;
    const ButtonState st = States()[wnd];
    const bool isDefault = IsDefaultButton(wnd);
    // A default button gets its outer black frame at the edge and RaisedBox's own frame one pixel
    // further in, so the two together look two pixels thick.
    const int inset = isDefault ? 1 : 0;
    FillBox(*s, 0, 0, s->width, s->height, LIGHT);
    if (isDefault) FrameBox(*s, 0, 0, s->width, s->height, FRAME);
    RaisedBox(*s, inset, inset, s->width - 2 * inset, s->height - 2 * inset, st.pressed);
    char text[256];
    const int n = GetWindowText(wnd, text, sizeof text);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int w = n > 0 ? LOWORD(GetTextExtent(dc, text, n)) : 0;
    const int shift = st.pressed ? 1 : 0;
    // The label is centred, then moved one pixel right and down while pressed. With a surface 80
    // wide and a label of 30, x is 25, or 26 when pressed; the dotted frame is placed from x and
    // y, so it moves too.
    const int x = (s->width - w) / 2 + shift, y = (s->height - tm.tmHeight) / 2 + shift;
    SetBkColor(dc, ToColorRef(FACE));
    SetTextColor(dc, ToColorRef(IsWindowEnabled(wnd) ? FRAME : GRAYED));
    if (n > 0) TextOut(dc, x, y, text, n);
    if (st.focused) {
        // A dotted frame around the label.
        const int left = x - 2, top = y - 1, right = x + w + 2, bottom = y + tm.tmHeight + 1;
        for (int px = left; px < right; px += 2) {
            FillBox(*s, px, top, 1, 1, FRAME);
            FillBox(*s, px, bottom - 1, 1, 1, FRAME);
        }
        for (int py = top; py < bottom; py += 2) {
            FillBox(*s, left, py, 1, 1, FRAME);
            FillBox(*s, right - 1, py, 1, 1, FRAME);
        }
    }
}

void Redraw(HWND wnd) {
    if (const HDC dc = GetDC(wnd)) {
        Draw(wnd, dc);
        ReleaseDC(wnd, dc);
    }
}

void SetPressed(HWND wnd, bool pressed) {
    ButtonState& st = States()[wnd];
    // Mouse moves call this again and again during a drag; only a real change costs a redraw.
    if (st.pressed == pressed) return;
    st.pressed = pressed;
    Redraw(wnd);
}

// The parent may destroy the button in answer, so nothing of it is touched afterwards.
void Clicked(HWND wnd) {
    const HWND parent = GetParent(wnd);
    const WORD id = GetWindowWord(wnd, GWW_ID);
    if (parent) SendMessage(parent, WM_COMMAND, id, MAKELONG(wnd, BN_CLICKED));
}

bool Inside(HWND wnd, LPARAM lParam) {
    RECT r;
    GetClientRect(wnd, &r);
    // The coordinates are signed 16-bit values: with the mouse captured, a pointer left of the
    // button can give 0xFFFB, which must read as -5 and not 65531. The right and bottom edges are
    // outside.
    const int x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    const int y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

LRESULT CALLBACK ButtonProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(wnd, &ps);
            Draw(wnd, dc);
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Draw covers the whole surface, so erasing first would only add flicker.
            return 1;
        case WM_LBUTTONDOWN:
            SetFocus(wnd);
            // The focus change sends messages whose handlers may destroy the button; going on
            // would create a fresh States() entry for a dead window.
            if (!IsWindow(wnd)) return 0;
            SetCapture(wnd);
            States()[wnd].tracking = true;
            SetPressed(wnd, true);
            return 0;
        case WM_MOUSEMOVE:
            // While the button is held, the pressed look follows the pointer in and out.
            if (States()[wnd].tracking) SetPressed(wnd, Inside(wnd, lParam));
            return 0;
        case WM_LBUTTONUP: {
            ButtonState& st = States()[wnd];
            if (!st.tracking) return 0;
            st.tracking = false;
            if (GetCapture() == wnd) ReleaseCapture();
            const bool click = Inside(wnd, lParam);
            // The button is drawn released before Clicked, because the window may be gone when
            // that returns.
            SetPressed(wnd, false);
            if (click) Clicked(wnd);
            return 0;
        }
        case WM_KEYDOWN:
            // Bit 30 is set when the key was already down, so auto-repeat does not start a new
            // press.
            if (wParam == VK_SPACE && !(lParam & (1L << 30))) {
                States()[wnd].spaceDown = true;
                SetPressed(wnd, true);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && States()[wnd].spaceDown) {
                States()[wnd].spaceDown = false;
                SetPressed(wnd, false);
                Clicked(wnd);
            }
            return 0;
        case WM_SETFOCUS:
            States()[wnd].focused = true;
            Redraw(wnd);
            return 0;
        case WM_KILLFOCUS: {
            ButtonState& st = States()[wnd];
            st.focused = false;
            // Forgetting Space here means that losing the focus cancels the key press: a later
            // key-up sends no click. The pressed look survives only if the mouse is still holding
            // it.
            st.spaceDown = false;
            st.pressed = st.tracking && st.pressed;
            Redraw(wnd);
            return 0;
        }
        case WM_ENABLE:
        case WM_SETTEXT: {
            // The default handling comes first so that the redraw shows the new text or state.
            const LRESULT result = DefWindowProc(wnd, msg, wParam, lParam);
            Redraw(wnd);
            return result;
        }
        case WM_NCDESTROY:
            // This is the window's last message; dropping the record keeps a later window with the
            // same handle from inheriting it.
            States().erase(wnd);
            return DefWindowProc(wnd, msg, wParam, lParam);
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

bool IsPushButton(HWND wnd) {
    const user::Window* w = user::Find(wnd);
    // The test is on the class's window procedure, not on its name.
    return w && w->cls && w->cls->wc.lpfnWndProc == ButtonProc;
}

bool IsDefaultButton(HWND wnd) {
    // The low four bits of the style hold the kind of button; the other bits are masked off before
    // comparing.
    return IsPushButton(wnd) && (static_cast<DWORD>(GetWindowLong(wnd, GWL_STYLE)) & 0xF) == BS_DEFPUSHBUTTON;
}

void RegisterButtonClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = ButtonProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "button";
    RegisterClass(&wc);
}

}  // namespace plat::ctl
