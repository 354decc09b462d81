// Message boxes and the beep, through the display back end.
#include <string>

#include "platform/internal/bridge.h"
#include "platform/internal/descriptor2.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

using namespace plat::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (plat::ServingPeer()) {
        // Not shown while another process's call runs (bridge.h); its text is not lost.
        rtl::writeToDescriptor2(std::string("vork: a message box asked for during another process's call was "
                                            "not shown: ") +
                                (caption ? caption : "") + ": " + (text ? text : "") + "\n");
        return 0;
    }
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
