// Global and local memory, and the allocation-failure switch that tests use to reach every
// out-of-memory path.
//
// Global blocks live in a table addressed by 16-bit handles; a block's storage is its own
// heap allocation, so tools such as AddressSanitizer see overruns of it. A block of 64 MiB or
// more is a mapping of its own instead, which grows and shrinks by moving its pages, never by
// copying them: a line of gigabytes that grows piece by piece costs no copies of itself. Local blocks are
// plain heap blocks addressed by pointer; the live ones are remembered so that a stray
// pointer given to LocalFree, LocalReAlloc or LocalSize fails instead of corrupting the heap.
// Those still live when the program ends are freed with that table, where no leak checker
// sees them; test programs switch on a report of them instead (FailOnLocalLeaks).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/kernel/kernel_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/kernel.h"

namespace plat::kernel {
namespace {

unsigned sFailAt = 0;  // countdown to the failing allocation; 0 = off
bool sSticky = false;
bool sFailing = false;  // sticky failure in force
unsigned long sCount = 0;
bool sFailOnLocalLeaks = false;

// A block's storage: its own heap block, mapping or memory file.
struct Storage {
    void* data = nullptr;
    SharedStorage shared;  // GMEM_DDESHARE blocks: their memory file (fd -1 for heap blocks)
    std::size_t mapped = 0;  // the length of a large block's own mapping; 0 for a heap block
};

void FreeRaw(Storage& storage);

// The storage of a block whose bytes are shared (GlobalShareBytes), freed with its last holder.
struct LentStorage {
    Storage storage;
    bool owned = true;  // false once the block took it back
    ~LentStorage() {
        if (owned) FreeRaw(storage);
    }
};

struct GlobalBlock : Storage {
    DWORD size = 0;
    UINT flags = 0;
    unsigned locks = 0;
    bool used = false;
    // Set once the bytes are shared: the storage is then the holder's, and the block takes
    // it back, or a copy of it, before it is resized.
    std::shared_ptr<LentStorage> lent;
};

constexpr DWORD kMappedFrom = 64u << 20;

std::size_t MappingLength(DWORD bytes) {
    static const std::size_t page = [] {
        const long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
    }();
    return (static_cast<std::size_t>(bytes) + page - 1) / page * page;
}

// Storage for a new block that is not shared: zero-filled pages of its own for a large one.
void* NewStorage(DWORD bytes, bool zero, std::size_t* mapped) {
    *mapped = 0;
    if (bytes >= kMappedFrom) {
        const std::size_t length = MappingLength(bytes);
        void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) return nullptr;
        *mapped = length;
        return data;
    }
    return zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

void FreeRaw(Storage& storage) {
    if (storage.shared.fd >= 0) SharedDestroy(&storage.shared);
    else if (storage.mapped) munmap(storage.data, storage.mapped);
    else std::free(storage.data);
}

void FreeStorage(GlobalBlock& block) {
    if (block.lent) block.lent.reset();
    else FreeRaw(block);
}

// New storage of `bytes` for a block that is not shared, its contents kept up to the smaller
// size; null when there is none (the block stays as it was). A mapping moves its pages.
void* ResizeStorage(GlobalBlock& block, DWORD bytes) {
    if (block.mapped) {
        const std::size_t length = MappingLength(bytes ? bytes : 1);
        void* data = mremap(block.data, block.mapped, length, MREMAP_MAYMOVE);
        if (data == MAP_FAILED) return nullptr;
        block.mapped = length;
        return data;
    }
    if (bytes < kMappedFrom) return std::realloc(block.data, bytes ? bytes : 1);
    std::size_t mapped = 0;
    void* data = NewStorage(bytes, false, &mapped);
    if (!data) return nullptr;
    std::memcpy(data, block.data, block.size);
    std::free(block.data);
    block.mapped = mapped;
    return data;
}

// Gives a block whose bytes are shared its storage back when no one else holds them, else
// storage of its own holding the same bytes, so that a resize leaves the shared bytes as they
// were; false when there is no memory for the copy.
bool TakeBackLent(GlobalBlock& block) {
    if (!block.lent) return true;
    // Only holders can make more holders: with the block's the only one left, none can appear.
    if (block.lent.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);  // after the last reader's release
        block.lent->owned = false;
        block.lent.reset();
        return true;
    }
    Storage own;
    if (block.shared.fd >= 0) {
        if (!SharedCreate(block.size, &own.shared)) return false;
        own.data = own.shared.data;
    } else {
        own.data = NewStorage(block.size, false, &own.mapped);
        if (!own.data) return false;
    }
    std::memcpy(own.data, block.data, block.size);
    block.lent.reset();
    static_cast<Storage&>(block) = own;
    return true;
}

struct GlobalTable {
    std::vector<GlobalBlock> blocks = std::vector<GlobalBlock>(1);  // handle 0 means failure
    std::vector<HGLOBAL> freeHandles;  // freed handles, reused oldest first
    size_t freeHead = 0;
    // Blocks still held when the program ends (the clipboard's, say) go with the table.
    ~GlobalTable() {
        for (GlobalBlock& block : blocks)
            if (block.used) FreeStorage(block);
    }
};

GlobalTable& Globals() {
    static GlobalTable table;
    return table;
}

GlobalBlock* FindGlobal(HGLOBAL mem) {
    auto& blocks = Globals().blocks;
    if (mem == 0 || mem >= blocks.size() || !blocks[mem].used) return nullptr;
    return &blocks[mem];
}

// A handle for a new block: a fresh one while the 16-bit range lasts, then the oldest freed.
HGLOBAL NewHandle() {
    GlobalTable& t = Globals();
    if (t.blocks.size() <= 0xFFFF) {
        // The table's own growth can fail like any allocation: no handle then.
        try {
            t.blocks.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return static_cast<HGLOBAL>(t.blocks.size() - 1);
    }
    if (t.freeHead < t.freeHandles.size()) {
        HGLOBAL h = t.freeHandles[t.freeHead++];
        if (t.freeHead > 1024 && t.freeHead * 2 > t.freeHandles.size()) {
            t.freeHandles.erase(t.freeHandles.begin(), t.freeHandles.begin() + t.freeHead);
            t.freeHead = 0;
        }
        return h;
    }
    return 0;  // every 16-bit handle is in use
}

// Gives a new block, its storage already made, a handle; with none left its storage goes.
HGLOBAL AddBlock(GlobalBlock block) {
    const HGLOBAL h = NewHandle();
    if (!h) {
        FreeStorage(block);
        return 0;
    }
    block.used = true;
    Globals().blocks[h] = block;
    return h;
}

// Says which local blocks are still held, largest first, and ends the process with status 1.
[[noreturn]] void FailWithLocalLeaks(const std::unordered_map<void*, UINT>& blocks) {
    std::vector<UINT> sizes;
    unsigned long total = 0;
    for (const auto& entry : blocks) {
        sizes.push_back(entry.second);
        total += entry.second;
    }
    std::sort(sizes.rbegin(), sizes.rend());
    std::fflush(stdout);
    std::fprintf(stderr, "Local memory leak: %zu block%s (%lu bytes) still held at exit; sizes:", sizes.size(),
                 sizes.size() == 1 ? "" : "s", total);
    constexpr size_t kListed = 32;
    for (size_t i = 0; i < sizes.size() && i < kListed; ++i) std::fprintf(stderr, " %u", sizes[i]);
    if (sizes.size() > kListed) std::fprintf(stderr, " ...");
    std::fprintf(stderr, "\n");
    std::_Exit(1);
}

// The live local blocks. The table is made before anything that holds blocks in a static
// object (those reach the heap once first), so it goes after them when the program ends:
// what it still holds then was never freed.
struct LocalTable : std::unordered_map<void*, UINT> {
    ~LocalTable() {
        if (sFailOnLocalLeaks && !empty()) FailWithLocalLeaks(*this);
        for (auto& entry : *this) std::free(entry.first);
    }
};

std::unordered_map<void*, UINT>& LocalBlocks() {
    static LocalTable blocks;
    return blocks;
}

}  // namespace

bool AllocationAllowed() {
    ++sCount;
    if (sFailing) return false;
    if (sFailAt == 0) return true;
    if (--sFailAt > 0) return true;
    sFailing = sSticky;
    return false;
}

void FailAllocationAfter(unsigned n, bool sticky) {
    sFailAt = n;
    sSticky = sticky;
    sFailing = false;
}

unsigned long AllocationCount() { return sCount; }

void FailOnLocalLeaks(bool on) { sFailOnLocalLeaks = on; }

bool GlobalValid(unsigned short mem) { return FindGlobal(mem) != nullptr; }

void GlobalDiscard(unsigned short mem) {
    if (GlobalBlock* block = FindGlobal(mem)) {
        block->locks = 0;
        ::GlobalFree(mem);
    }
}

std::shared_ptr<const char> GlobalShareBytes(unsigned short mem) {
    GlobalBlock* block = FindGlobal(mem);
    if (!block) return nullptr;
    if (!block->lent) {
        // The holder is made before it owns anything: a failure frees nothing.
        try {
            block->lent = std::make_shared<LentStorage>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        block->lent->storage = *block;
    }
    return std::shared_ptr<const char>(block->lent, static_cast<const char*>(block->data));
}

}  // namespace plat::kernel

using plat::kernel::GlobalBlock;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (!plat::kernel::AllocationAllowed()) return 0;
    // Blocks that may be lent to another process live in shared memory (zero-filled); a
    // system that offers none gets them from the heap, and they are not lent.
    GlobalBlock block;
    if ((flags & GMEM_DDESHARE) && plat::kernel::SharedCreate(bytes, &block.shared)) block.data = block.shared.data;
    else block.data = plat::kernel::NewStorage(bytes, (flags & GMEM_ZEROINIT) != 0, &block.mapped);
    if (!block.data) return 0;
    block.size = bytes;
    block.flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE);
    return plat::kernel::AddBlock(block);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    if (!block) return 0;
    if (flags & GMEM_MODIFY) {
        // Only the block's attributes change.
        block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        if (flags & GMEM_MOVEABLE) block->flags |= GMEM_MOVEABLE;
        return mem;
    }
    if (!plat::kernel::AllocationAllowed()) return 0;
    // A locked block may not move unless the caller allows it; shrinking needs no move.
    if (block->locks > 0 && !(flags & GMEM_MOVEABLE) && bytes > block->size) return 0;
    if (bytes <= block->size && block->locks > 0) {
        block->size = bytes;
        return mem;
    }
    // Shared bytes stay as they are: the block is resized in a copy of its own.
    if (!plat::kernel::TakeBackLent(*block)) return 0;
    void* data;
    // What a mapping held past the block's size (it was made smaller in place) is not zero.
    const std::size_t heldBefore = block->mapped;
    if (block->shared.fd >= 0) {
        if (!plat::kernel::SharedResize(&block->shared, bytes, block->locks == 0 || (flags & GMEM_MOVEABLE))) return 0;
        data = block->shared.data;
    } else {
        data = plat::kernel::ResizeStorage(*block, bytes);
    }
    if (!data) return 0;
    if ((flags & GMEM_ZEROINIT) && bytes > block->size) {
        // The pages a mapping gained are zero already (so is what follows the copy in a new
        // one); touching them would only make them resident.
        std::size_t end = bytes;
        if (block->mapped) end = std::min<std::size_t>(bytes, heldBefore);
        if (end > block->size) std::memset(static_cast<char*>(data) + block->size, 0, end - block->size);
    }
    block->data = data;
    block->size = bytes;
    return mem;
}

void* GlobalLock(HGLOBAL mem) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    if (!block) return nullptr;
    if ((block->flags & GMEM_MOVEABLE) && block->locks < 0xFF) ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    if (!block) return FALSE;
    if (block->locks > 0) --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    if (!block || block->locks > 0) return mem;  // a bad or still locked block stays
    plat::kernel::FreeStorage(*block);
    *block = GlobalBlock{};
    // A handle that cannot be listed for reuse is only not reused.
    try {
        plat::kernel::Globals().freeHandles.push_back(mem);
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

DWORD GlobalSize(HGLOBAL mem) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
    GlobalBlock* block = plat::kernel::FindGlobal(mem);
    if (!block) return 0;
    return static_cast<UINT>((block->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE)) |
                             (block->locks & 0xFF));
}

void* LocalAlloc(UINT flags, UINT bytes) {
    if (!plat::kernel::AllocationAllowed()) return nullptr;
    void* data = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    // The table of live blocks can run out of memory too: the block is not made then.
    try {
        plat::kernel::LocalBlocks()[data] = bytes;
    } catch (const std::bad_alloc&) {
        std::free(data);
        return nullptr;
    }
    return data;
}

void* LocalReAlloc(void* block, UINT bytes, UINT flags) {
    auto& blocks = plat::kernel::LocalBlocks();
    auto it = blocks.find(block);
    if (it == blocks.end()) return nullptr;
    if (!plat::kernel::AllocationAllowed()) return nullptr;
    const UINT old = it->second;
    void* data = std::realloc(block, bytes ? bytes : 1);
    if (!data) return nullptr;  // the old block is untouched
    if ((flags & LMEM_ZEROINIT) && bytes > old) std::memset(static_cast<char*>(data) + old, 0, bytes - old);
    if (data != block) {
        // The entry moves with its node: nothing is allocated, and the table holds one entry
        // fewer than before the node left it, so it does not grow either.
        auto node = blocks.extract(it);
        node.key() = data;
        node.mapped() = bytes;
        blocks.insert(std::move(node));
    } else {
        it->second = bytes;
    }
    return data;
}

void* LocalFree(void* block) {
    if (!block) return nullptr;
    auto& blocks = plat::kernel::LocalBlocks();
    auto it = blocks.find(block);
    if (it == blocks.end()) return block;  // not a live block: fail, touch nothing
    blocks.erase(it);
    std::free(block);
    return nullptr;
}

UINT LocalSize(void* block) {
    auto& blocks = plat::kernel::LocalBlocks();
    auto it = blocks.find(block);
    return it == blocks.end() ? 0 : it->second;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }

void FreeProcInstance(FARPROC) {}

namespace plat::kernel {

bool GlobalSharedFd(unsigned short mem, int* fd, uint32_t* size) {
    GlobalBlock* block = FindGlobal(mem);
    if (!block || !(block->flags & GMEM_DDESHARE) || block->shared.fd < 0) return false;
    *fd = block->shared.fd;
    *size = block->size;
    return true;
}

unsigned short GlobalAdoptShared(int fd, uint32_t size) {
    GlobalBlock block;
    if (!SharedAttach(fd, size, &block.shared)) return 0;
    block.data = block.shared.data;
    block.size = size;
    block.flags = GMEM_MOVEABLE | GMEM_DDESHARE;
    return AddBlock(block);
}

void GlobalEndLoan(unsigned short mem, int fd) {
    GlobalBlock* block = FindGlobal(mem);
    if (block && block->shared.fd == fd) GlobalDiscard(mem);
}

}  // namespace plat::kernel
