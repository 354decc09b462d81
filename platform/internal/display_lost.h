// What is done when the display goes away under the program, just before it ends with status
// 255: the application keeps what a close keeps, and the window server's socket and the
// handle claims are removed. Nothing here may draw or wait on the display.
#pragma once

namespace plat {

// The application's own steps (one; null for none), run first.
void SetApplicationDisplayLostHook(void (*hook)());
// A step of the platform's own (at most a few), run after the application's.
void AddPlatformDisplayLostHook(void (*hook)());
// Runs them all, once.
void RunDisplayLostHooks();

}  // namespace plat
