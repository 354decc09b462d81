// Private to the controls and dialogs: class registration at start-up and what the dialog
// manager asks of the controls.
#pragma once

#include "platform/win16/types.h"

namespace plat::ctl {

// The system classes "edit", "static" and "button".
void RegisterEditClass();
void RegisterStaticClass();
void RegisterButtonClass();
void RegisterDialogClass();

// Whether a window is a push button of the "button" class, and whether it is the default one.
bool IsPushButton(HWND wnd);
bool IsDefaultButton(HWND wnd);

}  // namespace plat::ctl
