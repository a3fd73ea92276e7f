// Pixel regions on Linux: anonymous private memory aligned to a huge page and advised for huge
// pages, so that both touching the pictures at start and tearing them down at the end are done in
// 2 MB steps. Where transparent huge pages are off the advice is refused and 4 KB pages serve.
#include <sys/mman.h>

#include <cstdint>

#include "display/pixel_store.h"

namespace brask {

void* reservePixelRegion(std::size_t bytes) {
    constexpr std::size_t alignment = PixelPool::regionAlignment;
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
    // One huge page more than asked, then the unaligned head and the tail cut away.
    const std::size_t mapped = bytes + alignment;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (first + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    const std::size_t head = aligned - first;
    if (head > 0) munmap(raw, head);
    if (mapped - head > bytes) munmap(reinterpret_cast<void*>(aligned + bytes), mapped - head - bytes);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // a hint; refused is fine
    return reinterpret_cast<void*>(aligned);
}

}  // namespace brask
