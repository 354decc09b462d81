// A window with a menu bar, an edit line, a bordered centred label and a scrolling child, for
// looking at the controls under a real display. The child scrolls a list of numbered lines
// with its scroll bar; menu commands and Enter in the edit line show in the window title.
#include <cstdio>

#include "platform/win16.h"

namespace {

HWND sMain, sList, sEdit, sLabel;
// Index of the first line shown, from 0 to LINES - 1. WM_VSCROLL changes it and WM_PAINT reads it.
int sTop = 0;
constexpr int LINES = 60, LINE_HEIGHT = 18;

LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(wnd, &ps);
            RECT r;
            GetClientRect(wnd, &r);
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            for (int row = 0; row * LINE_HEIGHT < r.bottom && sTop + row < LINES; ++row) {
                char line[64];
                const int n = std::snprintf(line, sizeof line, "Line %d of the scrolling child", sTop + row + 1);
                TextOut(dc, 4, row * LINE_HEIGHT, line, n);
            }
            EndPaint(wnd, &ps);
            return 0;
        }
        // Works in lines and converts to the bar's scale of 0 to 100 only at the end. The new top
        // is computed in a local, so the old one is still there to compare with.
        case WM_VSCROLL: {
            int top = sTop;
            switch (wParam) {
                case SB_LINEUP: --top; break;
                case SB_LINEDOWN: ++top; break;
                case SB_PAGEUP: top -= 5; break;
                case SB_PAGEDOWN: top += 5; break;
                // Scales the thumb position to a line: 50 gives 50 * 59 / 100 = 29, and 100 gives
                // the last index, 59.
                case SB_THUMBPOSITION: top = LOWORD(static_cast<DWORD>(lParam)) * (LINES - 1) / 100; break;
                // Other codes, such as those sent while the thumb is being dragged, leave the list
                // alone.
                default: return 0;
            }
            // Steps may overshoot either end: a page up from 3 gives -2, which becomes 0.
            if (top < 0) top = 0;
            if (top > LINES - 1) top = LINES - 1;
            if (top != sTop) {
                sTop = top;
                InvalidateRect(wnd, nullptr, TRUE);
            }
            // Set even when the top line did not change, so the thumb settles on the position of a
            // whole line: dropped at 50 it shows line index 29 and moves to 29 * 100 / 59 = 49.
            SetScrollPos(wnd, SB_VERT, sTop * 100 / (LINES - 1), TRUE);
            return 0;
        }
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

// Stretches the list with the window and keeps label and edit line at the bottom. For a client
// area of 400 by 300 the list is 360 by 210 and ends at y 230, the label starts at y 250, and the
// edit line runs from x 170 to 380.
void Layout() {
    RECT r;
    GetClientRect(sMain, &r);
    MoveWindow(sList, 20, 20, r.right - 40, r.bottom - 90, TRUE);
    MoveWindow(sLabel, 20, r.bottom - 50, 140, 24, TRUE);
    MoveWindow(sEdit, 170, r.bottom - 52, r.right - 190, 28, TRUE);
}

LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // The 10 by 10 sizes are placeholders until Layout places the children. The parent is
            // wnd because sMain is assigned only after CreateWindow returns.
            sList = CreateWindow("DemoList", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, 0, 10, 10, wnd,
                                 static_cast<HMENU>(102), 0, nullptr);
            sLabel = CreateWindow("static", "Enter Command:", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER, 0, 0, 10,
                                  10, wnd, static_cast<HMENU>(103), 0, nullptr);
            sEdit = CreateWindow("edit", "compare first.bin second.bin -b 16", WS_CHILD | WS_VISIBLE | WS_BORDER |
                                 ES_AUTOHSCROLL, 0, 0, 10, 10, wnd, static_cast<HMENU>(101), 0, nullptr);
            return 0;
        case WM_SIZE:
            // Zero until WM_CREATE has made the list, so there is nothing to arrange before that.
            if (sList) Layout();
            return 0;
        case WM_SETFOCUS:
            // Passes the focus on, so typing reaches the edit line without a click on it first.
            SetFocus(sEdit);
            return 0;
        case WM_COMMAND: {
            // Menu items and child controls report through the same message, so their ids must
            // stay distinct. Without this test the edit line's notifications would overwrite the
            // title.
            if (wParam == 101) return 0;  // the edit line's notifications
            char title[64];
            std::snprintf(title, sizeof title, "Controls demo: command %u", static_cast<unsigned>(wParam));
            SetWindowText(wnd, title);
            // Exit comes last because the title needs a live window. Destroying it leads to
            // WM_DESTROY, whose quit message ends the loop in main.
            if (wParam == 199) DestroyWindow(wnd);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

int main() {
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "DemoMain";
    RegisterClass(&wc);
    // Only procedure, brush and name change; the cursor carries over. Both classes must exist
    // before the main window is created, since its WM_CREATE creates a DemoList child.
    wc.lpfnWndProc = ListProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DemoList";
    RegisterClass(&wc);

    const HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 107, "&Redirect to Clipboard  On ");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 199, "E&xit");
    const HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, 104, "&Copy");
    AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenu(edit, MF_STRING, 105, "&Block Mode  On ");
    // Selects the item by its id, not its position. A greyed item sends no command, so 104 does
    // not reach the title.
    EnableMenuItem(edit, 104, MF_GRAYED | MF_DISABLED);
    const HMENU display = CreatePopupMenu();
    AppendMenu(display, MF_STRING, 108, "&ANSI Character Set");
    AppendMenu(display, MF_STRING, 109, "&OEM Character Set");
    AppendMenu(display, MF_STRING, 110, "&Courier (ANSI Set)");
    CheckMenuItem(display, 109, MF_CHECKED);
    const HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    AppendMenu(bar, MF_POPUP, display, "&Display");
    // A plain item directly in the bar: choosing it sends command 106 without opening a popup.
    AppendMenu(bar, MF_STRING, 106, "&About!");

    sMain = CreateWindow("DemoMain", "Controls demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, bar, 0, nullptr);
    if (!sMain) {
        std::fprintf(stderr, "controls_demo: no window could be created\n");
        return 1;
    }
    ShowWindow(sMain, SW_SHOWNORMAL);
    UpdateWindow(sMain);
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return 0;
}
