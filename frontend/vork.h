// The front end's public header.
#pragma once

#include "frontend/charset.h"
#include "frontend/state.h"
#include "frontend/fatal.h"
#include "frontend/linestore.h"
#include "frontend/cmdline.h"
#include "frontend/window.h"
#include "frontend/pane.h"
#include "frontend/menus.h"
#include "frontend/vork_icon.h"
#include "frontend/selection.h"
#include "frontend/mouse_select.h"
// Last, so that the front end's assert stands whatever the headers above brought in.
#include "frontend/assert.h"
