// Storage for GMEM_DDESHARE blocks: a memory file mapped shared, so that the block's bytes
// can be lent to another process by passing the file's descriptor. The file is sealed so that
// it can only grow (and its seals cannot change), so a process that maps it never finds its
// mapping cut short; a receiver maps only files sealed so.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/kernel_internal.h"

namespace plat::kernel {

namespace {

// Growing stays possible (GlobalReAlloc grows a block in place); a file that only grows
// cannot cut short a mapping of what it held.
constexpr int kLendSeals = F_SEAL_SHRINK | F_SEAL_SEAL;

size_t PageRound(size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes ? (bytes + page - 1) / page : 1) * page;
}

// Maps `mapped` bytes of `fd` into *out; the descriptor is closed when that fails.
bool MapShared(int fd, size_t mapped, SharedStorage* out) {
    void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    *out = SharedStorage{data, mapped, fd};
    return true;
}

}  // namespace

bool SharedCreate(size_t bytes, SharedStorage* out) {
    const int fd = memfd_create("vork-global", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    const size_t mapped = PageRound(bytes);
    if (ftruncate(fd, static_cast<off_t>(mapped)) != 0 || fcntl(fd, F_ADD_SEALS, kLendSeals) != 0) {
        close(fd);
        return false;
    }
    return MapShared(fd, mapped, out);
}

bool SharedResize(SharedStorage* s, size_t bytes, bool mayMove) {
    const size_t mapped = PageRound(bytes);
    if (mapped <= s->mapped) return true;
    if (ftruncate(s->fd, static_cast<off_t>(mapped)) != 0) return false;
    void* data = mremap(s->data, s->mapped, mapped, mayMove ? MREMAP_MAYMOVE : 0);
    if (data == MAP_FAILED) return false;
    s->data = data;
    s->mapped = mapped;
    return true;
}

void SharedDestroy(SharedStorage* s) {
    if (s->data) munmap(s->data, s->mapped);
    if (s->fd >= 0) close(s->fd);
    *s = SharedStorage{};
}

bool SharedAttach(int fd, size_t bytes, SharedStorage* out) {
    struct stat st;
    const size_t mapped = PageRound(bytes);
    // A file shorter than the block would fault on access past its end, and so would one that
    // its lender could still cut short.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & kLendSeals) != kLendSeals || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) < mapped) {
        close(fd);
        return false;
    }
    return MapShared(fd, mapped, out);
}

}  // namespace plat::kernel
