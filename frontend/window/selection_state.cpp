// The selection's state record.
#include "frontend/window/selection.h"

Selection& selection() {
    static Selection state;
    return state;
}
