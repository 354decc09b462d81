// The pane's scroll state record.
#include "frontend/window/pane.h"

Pane& pane() {
    static Pane state;
    return state;
}
