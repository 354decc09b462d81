// What a peer may not make this process do: the messages refused whatever their numbers, and
// the modal boxes that a procedure run for a peer does not open.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "tests/platform_remote/raw_peer.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

constexpr UINT WM_OPEN_BOXES = WM_USER + 5;  // the procedure opens a message box and a dialog

std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
}

// A window that records every message it gets and handles them as a careless program would:
// it takes lParam for the pointer the message says it is, and a drop's name it cannot read is
// said in a message box.
LRESULT CALLBACK TrustingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Seen().push_back(msg);
    switch (msg) {
        case WM_GETMINMAXINFO:
            if (auto* info = static_cast<int16_t*>(plat::ParamToPointer(lParam))) info[0] = 1;
            return 0;
        case WM_DROPFILES: {
            char name[256];
            if (DragQueryFile(static_cast<HDROP>(wParam), 0, name, sizeof name) == 0)
                MessageBox(wnd, "The dropped file's name cannot be read.", "Drop", MB_OK);
            DragFinish(static_cast<HDROP>(wParam));
            return 1;
        }
        case WM_OPEN_BOXES: {
            const int box = MessageBox(wnd, "Asked by another process", "Box", MB_OK);
            const int dialog = wParam ? DialogBox(0, "PeerDialog", wnd, nullptr) : 0;
            return MAKELONG(static_cast<WORD>(box), static_cast<WORD>(dialog));
        }
        case WM_USER + 1:
            return static_cast<LRESULT>(wParam) * 2;
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

class RefusedTest : public RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc{};
            wc.lpfnWndProc = TrustingProc;
            wc.lpszClassName = "TrustingClass";
            ASSERT_NE(RegisterClass(&wc), 0);
            static const DialogControl ok[] = {{"button", "OK", 0, 10, 10, 60, 20, IDOK}};
            RegisterDialogTemplate("PeerDialog", DialogTemplate{"Peer", 100, 50, ok, 1});
        }
        trusting_ = CreateWindow("TrustingClass", "trusting", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0,
                                 nullptr);
        ASSERT_NE(trusting_, 0);
        DragAcceptFiles(trusting_, TRUE);
        headless::Pump();
        Seen().clear();
        headless::ClearMessageBoxes();
    }
    void TearDown() override {
        if (trusting_) DestroyWindow(trusting_);
        RemoteTest::TearDown();
    }
    HWND trusting_ = 0;
};

bool SawMessage(UINT msg) {
    for (UINT m : Seen())
        if (m == msg) return true;
    return false;
}

// Every message a peer may not send, each sent by a raw peer with numbers that this process
// could take for its own pointers or blocks: the answer says it did nothing, the procedure
// never sees it, no box opens, and the caller is served on.
TEST_F(RefusedTest, EveryRefusedMessageFromARawPeerIsAnsweredWithAFailure) {
    static char buffer[64] = "this process's own text";
    const LPARAM token = plat::PointerToParam(buffer);
    // A block of this process's that is not a drop: its receiver would read it and free it.
    const HGLOBAL notADrop = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(notADrop, 0);
    std::strcpy(static_cast<char*>(GlobalLock(notADrop)), "/tmp/not-dropped");
    GlobalUnlock(notADrop);
    const struct {
        const char* name;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {"WM_CREATE", WM_CREATE, 0, token},
        {"WM_NCCREATE", WM_NCCREATE, 0, token},
        {"WM_GETMINMAXINFO", WM_GETMINMAXINFO, 0, token},
        {"WM_SETTEXT as a plain message", WM_SETTEXT, 0, token},
        {"WM_GETTEXT as a plain message", WM_GETTEXT, sizeof buffer, token},
        {"WM_DROPFILES naming a block that is no drop", WM_DROPFILES, notADrop, 0},
        {"WM_DROPFILES naming nothing", WM_DROPFILES, 0x7FF0, 0},
        {"WM_DROPFILES with no handle", WM_DROPFILES, 0, 0},
    };
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen().clear();
        ASSERT_TRUE(Send(fd, Call(Message(trusting_, c.msg, c.wParam, c.lParam))));
        int32_t found = 0, result = -1;
        ASSERT_TRUE(ReadAnswer(fd, &found, &result));
        EXPECT_EQ(found, 1);
        EXPECT_EQ(result, 0) << "refused";
        EXPECT_FALSE(SawMessage(c.msg)) << "the procedure got it";
        EXPECT_TRUE(headless::MessageBoxes().empty()) << "a box opened";
        // The same connection is answered next.
        ASSERT_TRUE(Send(fd, Call(Message(trusting_, WM_USER + 1, 21, 0))));
        ASSERT_TRUE(ReadAnswer(fd, &found, &result));
        EXPECT_EQ(result, 42);
    }
    EXPECT_STREQ(buffer, "this process's own text");
    EXPECT_EQ(GlobalSize(notADrop), 32u) << "the block that is no drop was freed";
    GlobalFree(notADrop);
    close(fd);
}

// A procedure run for another process's call gets no modal box: a box would stop the serving
// of every other caller and take the window's keys until someone answered it.
TEST_F(RefusedTest, AProcedureRunForAPeerOpensNoModalBox) {
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Send(fd, Call(Message(trusting_, WM_OPEN_BOXES, 1, 0))));
    int32_t found = 0, result = -1;
    ASSERT_TRUE(ReadAnswer(fd, &found, &result));
    EXPECT_TRUE(SawMessage(WM_OPEN_BOXES));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(result)), 0) << "MessageBox failed";
    EXPECT_EQ(static_cast<int16_t>(HIWORD(static_cast<DWORD>(result))), -1) << "DialogBox failed";
    EXPECT_TRUE(headless::MessageBoxes().empty());
    close(fd);
    // The same message from this process's own code shows its box.
    EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(trusting_, WM_OPEN_BOXES, 0, 0))), IDOK);
    EXPECT_EQ(headless::MessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace remotetest
