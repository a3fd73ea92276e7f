// Pixel storage for pictures. A program holds a couple of hundred 640 x 480 pictures of 1.2 MB;
// as separate heap blocks of 4 KB pages the kernel takes tens of milliseconds to tear them down
// when the program ends, and the end of the program is what the player waits for after Escape.
// Large blocks are therefore carved from a few big regions the platform maps with huge pages where
// it can (reservePixelRegion); a freed block returns to the pool's free space and is used again by
// a later block of its size or smaller. Small blocks, and every block when the platform gives no
// region, come from the ordinary heap.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace brask {

// `bytes` (a multiple of PixelPool::regionAlignment) of read-write memory aligned to
// PixelPool::regionAlignment, kept until the program ends; null when the platform has none.
using RegionSource = std::function<void*(std::size_t bytes)>;

// The platform's source: anonymous memory advised for huge pages on Linux; none elsewhere (and in
// address-sanitizer builds, so that the sanitizer keeps seeing each picture's bounds).
void* reservePixelRegion(std::size_t bytes);

// Any thread may call; the large-block path holds the pool's lock. Sizes in bytes.
class PixelPool {
public:
    static constexpr std::size_t largeBlockBytes = std::size_t(1) << 20;  // smaller ones: the heap
    static constexpr std::size_t blockAlignment = 4096;                   // large blocks start on pages
    static constexpr std::size_t regionAlignment = std::size_t(2) << 20;  // one huge page
    static constexpr std::size_t defaultRegionBytes = std::size_t(64) << 20;

    // Regions are at least `regionBytes` (a multiple of regionAlignment); a block larger than that
    // gets a region of its own. Regions are never given back to the source.
    explicit PixelPool(RegionSource source, std::size_t regionBytes = defaultRegionBytes);
    PixelPool(const PixelPool&) = delete;
    PixelPool& operator=(const PixelPool&) = delete;

    // A block of at least `bytes`, aligned for any scalar type; throws std::bad_alloc as operator
    // new does. release takes back a block with the `bytes` it was allocated with.
    void* allocate(std::size_t bytes);
    void release(void* block, std::size_t bytes) noexcept;

    bool inRegion(const void* block) const;
    std::size_t regionBytesTotal() const;  // everything taken from the source
    std::size_t freeBytes() const;         // in regions and in no block
    std::size_t largestFreeBytes() const;  // the largest block that fits without a new region

    // The pool behind every Image, fed by reservePixelRegion. Never destroyed: pictures held by
    // static objects may be freed at any point of the program's end.
    static PixelPool& process();

private:
    struct Extent {
        std::byte* start;
        std::size_t bytes;
    };
    std::vector<Extent>::const_iterator regionHolding(const void* block) const;  // lock held
    std::byte* takeFree(std::size_t bytes);
    bool addRegion(std::size_t bytes);
    void addFree(std::byte* start, std::size_t bytes);

    RegionSource source_;
    std::size_t regionBytes_;
    mutable std::mutex lock_;
    std::vector<Extent> regions_;
    std::vector<Extent> free_;  // by address, neighbours merged
};

// The allocator of Image pixels: every block through PixelPool::process().
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(PixelPool::process().allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { PixelPool::process().release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

}  // namespace brask
