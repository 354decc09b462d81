// Dialog boxes: templates registered in code by name, and DialogBox's modal loop. A box opens
// centred over its owner in a native window that is the owner's dialog box. The owner is
// disabled while the loop runs; the dialog procedure gets WM_INITDIALOG once the controls
// exist and then every message of the dialog window before the default handling. Enter sends
// WM_COMMAND with the focused push button's id (else the default button's, else IDOK), Esc
// sends IDCANCEL and Tab moves the focus between the controls.
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "platform/internal/bridge.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::ctl {
namespace {

// Keeps two tables: templates by name, and the state of each running dialog by window handle.
// DialogBox copies a template, builds the window and its controls, and pumps messages, offering
// each to DialogKey before normal dispatch. DialogProc and EndDialog reach the same state through
// FindRunning; EndDialog only marks it, and the loop in DialogBox notices the mark and tears the
// dialog down. RegisterDialogClass has to run before DialogBox can create its window.
constexpr const char* DIALOG_CLASS = "dialog";

struct StoredControl {
    std::string className, text;
    DWORD style;
    int x, y, width, height, id;
};
struct StoredTemplate {
    std::string title;
    int width, height;
    std::vector<StoredControl> controls;
};
// Makes template names case-insensitive: "About" and "ABOUT" are one key, so registering the
// second replaces the first.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
std::map<std::string, StoredTemplate, NoCase>& Templates() {
    static std::map<std::string, StoredTemplate, NoCase> templates;
    return templates;
}

struct Running {
    DLGPROC proc = nullptr;
    bool ended = false;
    int result = -1;
    HWND focus = 0;  // the control that gets the focus when the dialog does
};
// Map entries keep their address while a nested dialog adds its own, but a pointer from
// FindRunning dies when DialogBox erases the entry.
std::map<HWND, Running>& Dialogs() {
    static std::map<HWND, Running> dialogs;
    return dialogs;
}
Running* FindRunning(HWND dialog) {
    auto it = Dialogs().find(dialog);
    return it == Dialogs().end() ? nullptr : &it->second;
}

bool TakesFocus(HWND wnd) {
    const user::Window* w = user::Find(wnd);
    if (!w || !w->visible || !w->enabled || !w->cls) return false;
    return strcasecmp(w->cls->name.c_str(), "edit") == 0 || IsPushButton(wnd);
}

std::vector<HWND> FocusOrder(HWND dialog) {
    std::vector<HWND> order;
    if (const user::Window* w = user::Find(dialog))
        for (HWND c : w->children)
            if (TakesFocus(c)) order.push_back(c);
    return order;
}

// A disabled default button is passed over; with none left the result is 0 and Enter falls back to
// IDOK.
HWND DefaultButton(HWND dialog) {
    if (const user::Window* w = user::Find(dialog))
        for (HWND c : w->children)
            if (IsDefaultButton(c) && IsWindowEnabled(c)) return c;
    return 0;
}

// Enter, Esc and Tab for a dialog; true when the key was used.
bool DialogKey(HWND dialog, const MSG& m) {
    if (m.message != WM_KEYDOWN || !user::IsWithin(m.hwnd, dialog)) return false;
    switch (m.wParam) {
        case VK_RETURN: {
            HWND button = GetFocus();
            if (!IsPushButton(button) || !user::IsWithin(button, dialog)) button = DefaultButton(dialog);
            const int id = button ? GetWindowWord(button, GWW_ID) : IDOK;
            SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(button, BN_CLICKED));
            return true;
        }
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELONG(GetDlgItem(dialog, IDCANCEL), BN_CLICKED));
            return true;
        case VK_TAB: {
            const std::vector<HWND> order = FocusOrder(dialog);
            if (order.empty()) return true;
            const HWND focus = GetFocus();
            size_t i = 0;
            while (i < order.size() && order[i] != focus) ++i;
            const bool back = GetKeyState(VK_SHIFT) < 0;
            const size_t n = order.size();
            // A focus outside the list (i == n) starts at the first control. Adding n before
            // subtracting keeps the unsigned index from wrapping: with n = 3, Shift+Tab from 0
            // gives (0 + 3 - 1) % 3 = 2, and Tab from 2 gives 0.
            const size_t next = i == n ? 0 : back ? (i + n - 1) % n : (i + 1) % n;
            SetFocus(order[next]);
            // Remembered so that WM_SETFOCUS can return to this control when the dialog is
            // activated again.
            if (Running* r = FindRunning(dialog)) r->focus = order[next];
            // An edit line reached by Tab has its text selected.
            const user::Window* w = user::Find(order[next]);
            if (w && w->cls && strcasecmp(w->cls->name.c_str(), "edit") == 0)
                SendMessage(order[next], EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
            return true;
        }
        default:
            return false;
    }
}

LRESULT CALLBACK DialogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG is held back because DialogBox calls the procedure with it directly. A nonzero
    // return from the procedure ends the handling here and becomes the message's result.
    if (Running* r = FindRunning(wnd); r && r->proc && msg != WM_INITDIALOG) {
        if (const BOOL handled = r->proc(wnd, msg, wParam, lParam)) return handled;
    }
    switch (msg) {
        // Handled here because DefWindowProc would destroy the window at once; as a command, the
        // procedure can decide whether to end the dialog.
        case WM_CLOSE:
            // The close button acts as Cancel.
            SendMessage(wnd, WM_COMMAND, IDCANCEL, MAKELONG(GetDlgItem(wnd, IDCANCEL), BN_CLICKED));
            return 0;
        case WM_COMMAND:
            // A dialog without a procedure still closes from its OK and Cancel buttons.
            if (Running* r = FindRunning(wnd); r && !r->proc && (wParam == IDOK || wParam == IDCANCEL))
                EndDialog(wnd, wParam);
            return 0;
        case WM_SETFOCUS:
            // The remembered control may have been destroyed since, so it is checked before use;
            // otherwise the first control that takes focus gets it.
            if (Running* r = FindRunning(wnd); r && user::Find(r->focus) && user::IsWithin(r->focus, wnd)) {
                SetFocus(r->focus);
            } else {
                const std::vector<HWND> order = FocusOrder(wnd);
                if (!order.empty()) SetFocus(order.front());
            }
            return 0;
        case WM_KILLFOCUS:
            return 0;
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterDialogClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = DIALOG_CLASS;
    RegisterClass(&wc);
}

}  // namespace plat::ctl

using namespace plat::ctl;

// Copies all strings, so the caller's arrays need not outlive the call. A missing name is ignored,
// null texts become empty, and controls without a class are left out.
void RegisterDialogTemplate(LPCSTR name, const DialogTemplate& dialogTemplate) {
    if (!name || !*name) return;
    StoredTemplate t;
    t.title = dialogTemplate.title ? dialogTemplate.title : "";
    t.width = dialogTemplate.width;
    t.height = dialogTemplate.height;
    for (int i = 0; dialogTemplate.controls && i < dialogTemplate.controlCount; ++i) {
        const DialogControl& c = dialogTemplate.controls[i];
        if (!c.className) continue;
        t.controls.push_back(StoredControl{c.className, c.text ? c.text : "", c.style, c.x, c.y, c.width, c.height, c.id});
    }
    Templates()[name] = std::move(t);
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    // No modal loop while another process's call runs (bridge.h).
    if (!templateName || plat::ServingPeer()) return -1;
    auto found = Templates().find(templateName);
    if (found == Templates().end()) return -1;
    plat::user::EnsureStarted();
    const StoredTemplate t = found->second;  // the template may be replaced while the dialog runs
    if (owner && !IsWindow(owner)) owner = 0;
    const HWND ownerTop = owner ? plat::nc::TopLevelOf(owner) : 0;

    // Centred over the owner; top-level windows have the native frame, so outer = client.
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (ownerTop) {
        RECT r;
        GetWindowRect(ownerTop, &r);
        x = std::max(0, r.left + (r.right - r.left - t.width) / 2);
        y = std::max(0, r.top + (r.bottom - r.top - t.height) / 2);
    }
    const HWND dialog = CreateWindow(DIALOG_CLASS, t.title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y,
                                     t.width, t.height, ownerTop, 0, instance, nullptr);
    if (!dialog) return -1;
    // The native window is the owner's dialog box (kept above it, out of the task bar, of a
    // fixed size) and opens over it.
    if (const plat::user::Window* d = plat::user::Find(dialog); d && ownerTop) {
        const plat::user::Window* o = plat::user::Find(ownerTop);
        const plat::Backend& display = plat::user::Display();
        if (o && display.makeDialog) display.makeDialog(d->nativeId, o->nativeId);
        if (display.setPosition) display.setPosition(d->nativeId, x, y);
    }
    Running& running = Dialogs()[dialog];
    running.proc = proc;
    for (const StoredControl& c : t.controls)
        CreateWindow(c.className.c_str(), c.text.c_str(), WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.width, c.height,
                     dialog, static_cast<HMENU>(c.id), instance, nullptr);

    const bool disabledOwner = ownerTop && IsWindowEnabled(ownerTop);
    if (disabledOwner) EnableWindow(ownerTop, FALSE);

    const std::vector<HWND> order = FocusOrder(dialog);
    const HWND first = order.empty() ? 0 : order.front();
    BOOL setFocus = TRUE;
    if (proc) setFocus = proc(dialog, WM_INITDIALOG, first, 0);
    if (Running* r = FindRunning(dialog)) {
        const HWND focus = GetFocus();
        r->focus = setFocus || !plat::user::IsWithin(focus, dialog) ? first : focus;
        if (!r->ended) ShowWindow(dialog, SW_SHOW);
        if (IsWindow(dialog) && setFocus && r->focus) SetFocus(r->focus);
    }

    for (;;) {
        const Running* r = FindRunning(dialog);
        if (!r || r->ended || !IsWindow(dialog)) break;
        MSG m;
        if (!GetMessage(&m, 0, 0, 0)) {
            PostQuitMessage(static_cast<int16_t>(m.wParam));  // the program's own loop ends too
            break;
        }
        if (DialogKey(dialog, m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }

    // A dialog whose window went away without being ended was cancelled.
    int result = IsWindow(dialog) ? -1 : IDCANCEL;
    if (const Running* r = FindRunning(dialog); r && r->ended) result = r->result;
    Dialogs().erase(dialog);
    if (disabledOwner && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop) && !GetActiveWindow()) SetActiveWindow(ownerTop);
    return result;
}

// Only sets the mark; the window stays until the loop in DialogBox next checks it. A handle with
// no running dialog is ignored, and a second call before that check replaces the result.
void EndDialog(HWND dialog, int result) {
    if (Running* r = FindRunning(dialog)) {
        r->ended = true;
        r->result = result;
    }
}
