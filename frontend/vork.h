// The front end's public header.
#pragma once

#include "frontend/window/charset.h"
#include "frontend/host/state.h"
#include "frontend/host/fatal.h"
#include "frontend/host/linestore.h"
#include "frontend/host/cmdline.h"
#include "frontend/window/window.h"
#include "frontend/window/pane.h"
#include "frontend/window/menus.h"
#include "frontend/window/vork_icon.h"
#include "frontend/window/selection.h"
#include "frontend/window/mouse_select.h"
// Last, so that the front end's assert stands whatever the headers above brought in.
#include "frontend/host/assert.h"
