// Connects the console window to the host: the calls by which start-up and the runner reach
// the main window and the pane.
#include "frontend/host/output_view.h"
#include "frontend/window/charset.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/pane.h"
#include "frontend/window/selection.h"
#include "frontend/window/window.h"

void InstallConsoleWindow() {
    OutputView& view = outputView();
    view.registerClasses = RegisterWindowClasses;
    view.createMainWindow = CreateMainWindow;
    view.setUpPane = SetUpPane;
    view.clearPane = ClearPane;
    view.repaintPane = RepaintPane;
    view.redrawSelection = RedrawSelection;
    view.linesChanged = UpdateMaxTopLine;
    view.clipboardFormat = PaneClipboardFormat;
    view.mouseHandler = SelectionMouseHandler;
    view.mouseEvents = SELECTION_EVENT_MASK;
    view.freeFonts = FreeCharacterSetFonts;
}
