// Static text, push buttons and dialog boxes.
#include <strings.h>

#include <cstring>

#include "controls_fixture.h"

using namespace ctltest;

namespace {

using StaticButtonTest = ControlsTest;

// The first and last columns holding ink in a surface, or (-1, -1).
std::pair<int, int> InkSpan(const plat::Surface& s) {
    // Both stay -1 when no pixel is dark, so a blank surface gives (-1, -1).
    int first = -1, last = -1;
    for (int x = 0; x < s.width; ++x)
        for (int y = 0; y < s.height; ++y)
            if (IsDark(s.at(x, y))) {
                if (first < 0) first = x;
                last = x;
                // One dark pixel is enough for a column. As x only grows, the latest hit is also
                // the rightmost.
                break;
            }
    return {first, last};
}

TEST_F(StaticButtonTest, StaticTextAlignsAndRepaintsOnSetText) {
    const HWND host = Host();
    const HWND centred = Child(host, "static", "Enter Command:", WS_BORDER | SS_CENTER, 10, 10, 160, 24, 103);
    const HWND left = Child(host, "static", "Enter Command:", SS_LEFT, 10, 50, 160, 24, 104);
    const auto [cFirst, cLast] = InkSpan(*headless::ClientSurface(centred));
    ASSERT_GE(cFirst, 0);
    // The border takes one column on each side of the 160, so the client's last column is 157 and
    // the right margin is 157 - cLast. Ink from 30 to 127 would give 30 on both sides; up to 3
    // pixels of difference pass.
    EXPECT_LE(std::abs(cFirst - (160 - 2 - 1 - cLast)), 3);  // equal margins each side
    const auto [lFirst, lLast] = InkSpan(*headless::ClientSurface(left));
    EXPECT_LE(lFirst, 2);
    // The text is the same in both controls, so alignment may shift the ink but not change its
    // width.
    EXPECT_EQ(lLast - lFirst, cLast - cFirst);
    // WS_BORDER: a frame around the client in the composed image.
    const plat::Surface img = headless::Compose(host);
    RECT r;
    GetWindowRect(centred, &r);
    POINT origin{0, 0};
    ClientToScreen(host, &origin);
    RECT hostOuter;
    GetWindowRect(host, &hostOuter);
    // The composed image starts at the host's outer corner, so screen coordinates are made
    // relative to that. The sample is on the control's left edge, five rows down.
    EXPECT_TRUE(IsDark(img.at(r.left - hostOuter.left, r.top - hostOuter.top + 5)));
    SetWindowText(centred, "");
    headless::Pump();
    EXPECT_EQ(InkSpan(*headless::ClientSurface(centred)).first, -1);
}

TEST_F(StaticButtonTest, PushButtonsReportClicksAndSpace) {
    const HWND host = Host();
    const HWND ok = Child(host, "button", "OK", BS_DEFPUSHBUTTON, 10, 10, 80, 26, IDOK);
    const HWND other = Child(host, "button", "Other", BS_PUSHBUTTON, 100, 10, 80, 26, 77);
    headless::MouseDown(ok, 20, 10);
    headless::MouseUp(ok, 20, 10);
    headless::Pump();
    // Pressed, then let go outside: no click.
    headless::MouseDown(other, 20, 10);
    headless::MouseMove(other, 200, 100);
    headless::MouseUp(other, 200, 100);
    headless::Pump();
    // The abandoned press still moved the focus here, which the Space below depends on.
    EXPECT_EQ(GetFocus(), other);
    headless::KeyPress(VK_SPACE, headless::MOD_NONE, ' ');
    headless::Pump();
    const std::vector<Logged> commands = Of(WM_COMMAND);
    // One command comes from the click on OK and one from Space; the press released outside adds
    // none.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, IDOK);
    // Win16 packing: the control's handle is in the low word, the notification code in the high
    // word.
    EXPECT_EQ(commands[0].lParam, MAKELONG(ok, BN_CLICKED));
    EXPECT_EQ(commands[1].wParam, 77);
    EXPECT_EQ(commands[1].lParam, MAKELONG(other, BN_CLICKED));
}

// ---- Dialog boxes ----------------------------------------------------------------------------

const DialogControl kControls[] = {
    {"static", "Name:", SS_LEFT, 10, 14, 50, 20, -1},
    {"edit", "Sam", WS_BORDER | ES_AUTOHSCROLL, 64, 10, 150, 24, 10},
    {"button", "OK", BS_DEFPUSHBUTTON, 40, 50, 70, 26, IDOK},
    {"button", "Cancel", BS_PUSHBUTTON, 130, 50, 70, 26, IDCANCEL},
};
// The last number must match the entries in kControls. The centring test repeats the 230 by 90
// size.
const DialogTemplate kTemplate = {"Test box", 230, 90, kControls, 4};

using Step = std::function<void(HWND)>;
struct DialogRun {
    std::vector<UINT> messages;  // what the dialog procedure saw, in order
    bool ownerDisabled = false;
    // Filled only when IDOK or IDCANCEL reaches the procedure, so it stays empty if the box ends
    // another way.
    std::string editText;
    // The user's input, one step at a time: the first from WM_INITDIALOG, each further one
    // from a timer once the loop has taken what the step before produced.
    std::vector<Step> steps;
    size_t next = 0;
    HWND dialog = 0;
};
// The dialog procedure and the timer callback take no context argument, so they find the run here.
// Set it before each DialogBox: TestDialogProc uses it without a null check.
DialogRun* sRun = nullptr;

// Runs one step and arms a timer for the following one. With three steps, the first runs from
// WM_INITDIALOG, two timers bring the others, and no timer is set after the last.
void CALLBACK NextStep(HWND, UINT, UINT id, DWORD) {
    // Timers repeat until killed, so each is ended on its first tick. The direct call from
    // WM_INITDIALOG passes id 0.
    KillTimer(0, id);
    if (!sRun || sRun->next >= sRun->steps.size()) return;
    // The index moves on before the step's body runs, so a nested call would not repeat the step.
    sRun->steps[sRun->next++](sRun->dialog);
    if (sRun->next < sRun->steps.size()) SetTimer(0, 0, 20, NextStep);
}

BOOL CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    sRun->messages.push_back(msg);
    if (msg == WM_INITDIALOG) {
        sRun->ownerDisabled = !IsWindowEnabled(GetParent(dialog));
        // Must be stored before NextStep, which hands it to the first step.
        sRun->dialog = dialog;
        NextStep(0, 0, 0, 0);
        return TRUE;
    }
    // Other commands, such as the edit control's notifications under id 10, fall through to FALSE.
    if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        char text[64];
        GetWindowText(GetDlgItem(dialog, 10), text, sizeof text);
        sRun->editText = text;
        // 100 and 200 differ from IDOK and IDCANCEL, so a test can tell a result given here from
        // one DialogBox produces itself.
        EndDialog(dialog, wParam == IDOK ? 100 : 200);
        return TRUE;
    }
    return FALSE;
}

using DialogTest = ControlsTest;

TEST_F(DialogTest, UnknownTemplateReturnsMinusOneAndShowsNothing) {
    const HWND owner = Host();
    DialogRun run;
    sRun = &run;
    EXPECT_EQ(DialogBox(0, "NoSuchBox", owner, TestDialogProc), -1);
    EXPECT_EQ(DialogBox(0, nullptr, owner, TestDialogProc), -1);
    // No message at all means the procedure was never called, not even for WM_INITDIALOG.
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

struct DialogCase {
    const char* name;
    std::vector<Step> steps;
    int result;
    std::string text;
};

// The step ignores the dialog handle, as the key goes to whatever has the focus. `text` is the
// character the key makes, 0 for none.
Step Press(unsigned vk, int text = 0) {
    return [vk, text](HWND) { headless::KeyPress(vk, headless::MOD_NONE, text); };
}
Step Click(int id) {
    // The control is looked up when the step runs, because the dialog does not exist yet while the
    // cases are being built.
    return [id](HWND d) {
        headless::MouseDown(GetDlgItem(d, id), 10, 10);
        headless::MouseUp(GetDlgItem(d, id), 10, 10);
    };
}

TEST_F(DialogTest, EnterEscAndButtonsEndTheModalLoop) {
    RegisterDialogTemplate("TestBox", kTemplate);
    // The focus starts in the edit line, so one Tab reaches OK and two reach Cancel. In the typing
    // case End puts the caret after "Sam", and "m" and "y" make "Sammy". In the last case no
    // command reaches the procedure, hence the plain IDCANCEL and the empty text.
    const DialogCase cases[] = {
        {"Enter in the edit line: the default button", {Press(VK_RETURN)}, 100, "Sam"},
        {"Esc", {Press(VK_ESCAPE)}, 200, "Sam"},
        {"typing, then a click on OK", {Press(VK_END), Press('M', 'm'), Press('Y', 'y'), Click(IDOK)}, 100, "Sammy"},
        {"a click on Cancel", {Click(IDCANCEL)}, 200, "Sam"},
        {"Tab to OK, Tab to Cancel, Space", {Press(VK_TAB), Press(VK_TAB), Press(VK_SPACE, ' ')}, 200, "Sam"},
        {"Tab to OK, Enter", {Press(VK_TAB), Press(VK_RETURN)}, 100, "Sam"},
        {"the close button acts as Cancel", {[](HWND d) { headless::Close(d); }}, 200, "Sam"},
        // Another client destroyed the native window: the box ends as cancelled, the owner
        // is enabled and active again.
        {"the native window went away", {[](HWND d) { headless::DestroyNative(d); }}, IDCANCEL, ""},
    };
    const HWND owner = Host();
    for (const DialogCase& c : cases) {
        DialogRun run;
        run.steps = c.steps;
        sRun = &run;
        // Registered as "TestBox" but asked for in lower case: the lookup must ignore case.
        EXPECT_EQ(DialogBox(0, "testbox", owner, TestDialogProc), c.result) << c.name;
        ASSERT_FALSE(run.messages.empty()) << c.name;
        EXPECT_EQ(run.messages.front(), WM_INITDIALOG) << c.name;
        EXPECT_TRUE(run.ownerDisabled) << c.name;
        EXPECT_EQ(run.editText, c.text) << c.name;
        // The owner is shared by all the cases, so a box that left it disabled would upset those
        // after it.
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
        EXPECT_EQ(GetActiveWindow(), owner) << c.name;
    }
}

TEST_F(DialogTest, TheBoxIsTheOwnersNativeDialogCentredOverIt) {
    RegisterDialogTemplate("TestBox", kTemplate);
    const HWND owner = Host(400, 300);
    headless::MoveNative(owner, 200, 100);
    bool dialogOfOwner = false;
    int x = -1, y = -1;
    DialogRun run;
    // The position is read in a step because the box exists only while DialogBox runs. Capturing
    // locals by reference works since that call returns before they go out of scope.
    run.steps = {[&](HWND d) {
                     dialogOfOwner = headless::IsNativeDialogOf(d, owner);
                     headless::NativePosition(d, &x, &y);
                 },
                 Press(VK_ESCAPE)};
    sRun = &run;
    EXPECT_EQ(DialogBox(0, "TestBox", owner, TestDialogProc), 200);
    EXPECT_TRUE(dialogOfOwner);
    // 200 + 85 = 285 across, and 100 + 105 = 205 down on the next line.
    EXPECT_EQ(x, 200 + (400 - 230) / 2);
    EXPECT_EQ(y, 100 + (300 - 90) / 2);
}

TEST_F(DialogTest, QuitDuringTheLoopEndsItAndStaysPending) {
    RegisterDialogTemplate("TestBox", kTemplate);
    const HWND owner = Host();
    DialogRun run;
    // Nothing here calls EndDialog, so the quit alone has to end the loop.
    run.steps = {[](HWND) { PostQuitMessage(3); }};
    sRun = &run;
    EXPECT_EQ(DialogBox(0, "TestBox", owner, TestDialogProc), -1);
    MSG m;
    // GetMessage returns FALSE only for WM_QUIT, so the dialog's loop left the quit for the
    // caller's loop, with its exit code in wParam.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 3);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
