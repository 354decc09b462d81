// Dropped files. The name is typed where the caret is, as if the user had typed it: a blank
// goes before it when the caret follows a word, so that it stands as a word of its own.
#include "frontend/window/drop.h"

#include <vector>

#include "frontend/window/pane_message.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/utf8_text.h"
#include "frontend/host/state.h"

namespace {

constexpr const char* UNTYPABLE =
    "The dropped file's name holds a character that the command line cannot show, so it was not put there.";

void InsertAtCaret(HWND edit, const std::string& name) {
    const int length = GetWindowTextLength(edit);
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    GetWindowText(edit, text.data(), length + 1);
    std::string line(text.data());
    const DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    std::size_t start = LOWORD(sel), end = HIWORD(sel);
    if (start > end) std::swap(start, end);
    if (end > line.size()) end = line.size();
    if (start > end) start = end;
    std::string piece = name;
    if (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t') piece.insert(0, 1, ' ');
    line.replace(start, end - start, piece);
    SetWindowText(edit, line.c_str());
    const std::size_t caret = start + piece.size();
    const WORD at = static_cast<WORD>(caret > 0xFFFF ? 0xFFFF : caret);
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(at, at));
}

}  // namespace

std::string DroppedName(const std::string& path) {
    const std::string dos = plat::dos::ToDosPath(path);
    std::string name = dos.empty() ? path : dos;
    if (name.find(' ') != std::string::npos) name = "\"" + name + "\"";
    return name;
}

void DropFiles(HDROP drop) {
    // In the UTF-8 mode the command line holds the name as the file system has it.
    const auto query = PaneShowsUtf8() ? DragQueryFileUtf8 : DragQueryFile;
    const UINT length = query(drop, 0, nullptr, 0);
    if (length == 0) {
        DragFinish(drop);
        // Said in the pane, not in a box: a box would take the window's keys until answered.
        SayInPane(UNTYPABLE);
        return;
    }
    std::vector<char> path(static_cast<std::size_t>(length) + 1);
    query(drop, 0, path.data(), length + 1);
    DragFinish(drop);
    const HWND edit = CommandFocusWindow();
    InsertAtCaret(edit, DroppedName(path.data()));
    SetFocus(edit);
}
