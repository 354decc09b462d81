// Messages of the front end's own in the output pane (pane_message.h).
#include "frontend/window/pane_message.h"

#include <cstdio>

#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "frontend/window/selection.h"
#include "frontend/window/charset.h"

void SayInPane(const std::string& message) {
    UpdateMaxTopLine();
    SetTopLine(pane().maxTopLine);
    if (sOutput.count == 0) BlankPane();
    RepaintPane();
    RedrawSelection();
    std::string text = (sOutput.count > 0 && !sOutput.lineEnded ? "\n" : "") + message + "\n";
    // The text is in the ANSI set; the pane shows its own.
    if (PaneClipboardFormat() == CF_OEMTEXT) AnsiToOemBuff(text.c_str(), text.data(), static_cast<UINT>(text.size()));
    std::fflush(stdout);
    --sOutput.busy;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    ++sOutput.busy;
    UpdateMaxTopLine();
    SetTopLine(pane().maxTopLine);
}
