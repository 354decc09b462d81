// Message boxes and the beep, through the display back end.
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

using namespace plat::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    EnsureStarted();
    // What the program drew so far is on screen behind the box.
    PresentAll();
    Window* top = TopLevel(Find(owner));
    const int ownerId = top ? top->nativeId : 0;
    const std::string t = AnsiToUtf8(text ? text : "");
    const std::string c = AnsiToUtf8(caption ? caption : "Error");
    const int answer = Display().messageBox(ownerId, t.c_str(), c.c_str(), type);
    return answer ? answer : IDOK;
}

void MessageBeep(UINT) {
    EnsureStarted();
    Display().beep();
}
