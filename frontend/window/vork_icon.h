// The program's icon "VorkIcon", drawn in code (vork_icon.cpp).
#pragma once

// Registers the icon; called before the window classes are registered.
void RegisterVorkIcon();
