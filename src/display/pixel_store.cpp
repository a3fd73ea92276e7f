// The pixel pool: best fit among free extents, split on allocation, merged with its neighbours on
// release. Pictures are few and large, so the lists stay short and are searched in order.
#include "display/pixel_store.h"

#include <algorithm>
#include <new>
#include <utility>

namespace brask {

namespace {

// False when `bytes` rounded up would not fit in a size_t.
bool roundUp(std::size_t bytes, std::size_t alignment, std::size_t& rounded) {
    if (bytes > static_cast<std::size_t>(-1) - (alignment - 1)) return false;
    rounded = (bytes + alignment - 1) / alignment * alignment;
    return true;
}

}  // namespace

PixelPool::PixelPool(RegionSource source, std::size_t regionBytes)
    : source_(std::move(source)), regionBytes_(std::max(regionBytes, regionAlignment)) {
    roundUp(regionBytes_, regionAlignment, regionBytes_);
}

void* PixelPool::allocate(std::size_t bytes) {
    std::size_t size = 0;
    if (bytes >= largeBlockBytes) {
        // No memory holds a size that cannot even be rounded to whole pages; said here, as new
        // would say it, rather than left to the heap, which a sanitizer's heap answers by aborting.
        if (!roundUp(bytes, blockAlignment, size)) throw std::bad_alloc();
        std::lock_guard hold(lock_);
        if (std::byte* block = takeFree(size)) return block;
        if (addRegion(size)) return takeFree(size);
    }
    return ::operator new(bytes);  // small, or no region to be had
}

void PixelPool::release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes >= largeBlockBytes) {
        std::lock_guard hold(lock_);
        if (regionHolding(block) != regions_.end()) {
            std::size_t size = 0;
            roundUp(bytes, blockAlignment, size);  // it fitted when allocated
            addFree(static_cast<std::byte*>(block), size);
            return;
        }
    }
    ::operator delete(block);
}

bool PixelPool::inRegion(const void* block) const {
    std::lock_guard hold(lock_);
    return regionHolding(block) != regions_.end();
}

std::vector<PixelPool::Extent>::const_iterator PixelPool::regionHolding(const void* block) const {
    const auto* at = static_cast<const std::byte*>(block);
    return std::find_if(regions_.begin(), regions_.end(),
                        [at](const Extent& r) { return at >= r.start && at < r.start + r.bytes; });
}

std::size_t PixelPool::regionBytesTotal() const {
    std::lock_guard hold(lock_);
    std::size_t total = 0;
    for (const Extent& r : regions_) total += r.bytes;
    return total;
}

std::size_t PixelPool::freeBytes() const {
    std::lock_guard hold(lock_);
    std::size_t total = 0;
    for (const Extent& e : free_) total += e.bytes;
    return total;
}

std::size_t PixelPool::largestFreeBytes() const {
    std::lock_guard hold(lock_);
    std::size_t largest = 0;
    for (const Extent& e : free_) largest = std::max(largest, e.bytes);
    return largest;
}

PixelPool& PixelPool::process() {
    static PixelPool* const pool = new PixelPool(reservePixelRegion);
    return *pool;
}

// The smallest free extent that holds `bytes` gives its front part.
std::byte* PixelPool::takeFree(std::size_t bytes) {
    auto best = free_.end();
    for (auto e = free_.begin(); e != free_.end(); ++e) {
        if (e->bytes >= bytes && (best == free_.end() || e->bytes < best->bytes)) best = e;
    }
    if (best == free_.end()) return nullptr;
    std::byte* block = best->start;
    best->start += bytes;
    best->bytes -= bytes;
    if (best->bytes == 0) free_.erase(best);
    return block;
}

bool PixelPool::addRegion(std::size_t bytes) {
    std::size_t size = 0;
    if (!roundUp(std::max(bytes, regionBytes_), regionAlignment, size)) return false;
    void* region = source_ ? source_(size) : nullptr;
    if (region == nullptr) return false;
    regions_.push_back({static_cast<std::byte*>(region), size});
    addFree(static_cast<std::byte*>(region), size);
    return true;
}

// Merged only with neighbours of the same region: two regions that happen to touch stay apart.
void PixelPool::addFree(std::byte* start, std::size_t bytes) {
    const auto region = regionHolding(start);
    auto next = std::lower_bound(free_.begin(), free_.end(), start,
                                 [](const Extent& e, const std::byte* at) { return e.start < at; });
    const bool joinsNext = next != free_.end() && next->start == start + bytes && regionHolding(next->start) == region;
    const bool joinsPrevious =
        next != free_.begin() && std::prev(next)->start + std::prev(next)->bytes == start &&
        regionHolding(std::prev(next)->start) == region;
    if (joinsPrevious && joinsNext) {
        std::prev(next)->bytes += bytes + next->bytes;
        free_.erase(next);
    } else if (joinsPrevious) {
        std::prev(next)->bytes += bytes;
    } else if (joinsNext) {
        next->start = start;
        next->bytes += bytes;
    } else {
        free_.insert(next, {start, bytes});
    }
}

}  // namespace brask
