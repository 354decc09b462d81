// Global memory blocks that are locked while they are filled or used.
#include "frontend/host/global_block.h"

void* NewLockedGlobal(UINT flags, uint64_t bytes, HGLOBAL* block) {
    *block = bytes <= UINT32_MAX ? GlobalAlloc(flags, static_cast<DWORD>(bytes)) : 0;
    if (!*block) return nullptr;
    void* data = GlobalLock(*block);
    if (!data) {
        GlobalFree(*block);
        *block = 0;
    }
    return data;
}

void FreeLockedGlobal(HGLOBAL* block) {
    if (!*block) return;
    GlobalUnlock(*block);
    GlobalFree(*block);
    *block = 0;
}
