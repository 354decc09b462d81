// The window that shows the host's output, as the host sees it.
#include "frontend/host/output_view.h"

OutputView& outputView() {
    static OutputView view;
    return view;
}

void ViewSetUpPane(BOOL repaint) {
    if (outputView().setUpPane) outputView().setUpPane(repaint);
}

void ViewClearPane() {
    if (outputView().clearPane) outputView().clearPane();
}

void ViewRepaintPane() {
    if (outputView().repaintPane) outputView().repaintPane();
}

void ViewRedrawSelection() {
    if (outputView().redrawSelection) outputView().redrawSelection();
}

void ViewLinesChanged() {
    if (outputView().linesChanged) outputView().linesChanged();
}

void ViewShowEnd(BOOL whenMoved) {
    if (outputView().showEnd) outputView().showEnd(whenMoved);
}

void ViewStoreCleared() {
    if (outputView().storeCleared) outputView().storeCleared();
}

void ViewFrontLineDropped() {
    if (outputView().frontLineDropped) outputView().frontLineDropped();
}

UINT ViewClipboardFormat() { return outputView().clipboardFormat ? outputView().clipboardFormat() : CF_OEMTEXT; }
