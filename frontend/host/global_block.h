// Global memory blocks that are locked while they are filled or used.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// Allocates a global block of `bytes` with `flags` and locks it: its address, with the handle
// in *block. Null (and *block 0) when the size does not fit a block or there is no memory; a
// block that will not lock is freed again.
void* NewLockedGlobal(UINT flags, uint64_t bytes, HGLOBAL* block);
// Unlocks and frees *block, if there is one, and sets it to 0.
void FreeLockedGlobal(HGLOBAL* block);
