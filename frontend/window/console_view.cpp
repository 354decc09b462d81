// Connects the console window to the host: the calls by which start-up and the runner reach
// the main window and the pane.
#include "frontend/host/output_view.h"
#include "frontend/window/charset.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/pane.h"
#include "frontend/window/selection.h"
#include "frontend/window/window.h"

namespace {

void ShowEnd(BOOL whenMoved) {
    UpdateMaxTopLine();
    if (!whenMoved || pane().topLine != pane().maxTopLine) SetTopLine(pane().maxTopLine);
}

void StoreCleared() { pane().topLine = 0; }

void FrontLineDropped() {
    if (pane().topLine > 0) --pane().topLine;
}

}  // namespace

void InstallConsoleWindow() {
    OutputView& view = outputView();
    view.registerClasses = RegisterWindowClasses;
    view.createMainWindow = CreateMainWindow;
    view.setUpPane = SetUpPane;
    view.clearPane = ClearPane;
    view.repaintPane = RepaintPane;
    view.redrawSelection = RedrawSelection;
    view.linesChanged = UpdateMaxTopLine;
    view.showEnd = ShowEnd;
    view.storeCleared = StoreCleared;
    view.frontLineDropped = FrontLineDropped;
    view.clipboardFormat = PaneClipboardFormat;
    view.mouseHandler = SelectionMouseHandler;
    view.mouseEvents = SELECTION_EVENT_MASK;
    view.freeFonts = FreeCharacterSetFonts;
}
