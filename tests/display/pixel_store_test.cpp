// The pixel pool's rules with a region source the test controls: which blocks come from regions,
// reuse of freed blocks, region sizes, and the heap when the source gives nothing. Then the pool
// behind real images: a picture made in a freed picture's place is still filled as new.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "display/pixel_store.h"
#include "tests/display/display_test_support.h"

namespace brask::test {
namespace {

constexpr std::size_t mib = std::size_t(1) << 20;
constexpr std::size_t picture = 640 * 480 * 4;  // 1,228,800 bytes, exactly 300 pages
constexpr std::size_t testRegionBytes = 8 * mib;

// Hands out at most `limit` regions of aligned heap memory, freed with the source; records each size.
class RegionSupply {
    static constexpr std::align_val_t alignment{PixelPool::regionAlignment};

public:
    explicit RegionSupply(int limit) : limit_(limit) {}
    RegionSource source() {
        return [this](std::size_t bytes) -> void* {
            sizes.push_back(bytes);
            if (static_cast<int>(regions_.size()) >= limit_) return nullptr;
            regions_.emplace_back(::operator new(bytes, alignment));
            return regions_.back().get();
        };
    }
    std::vector<std::size_t> sizes;  // every request, given or not

private:
    struct Free {
        void operator()(void* p) const { ::operator delete(p, alignment); }
    };
    int limit_;
    std::vector<std::unique_ptr<void, Free>> regions_;
};

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(PixelPool, SmallBlocksComeFromTheHeapWithoutARegion) {
    RegionSupply supply(8);
    PixelPool pool(supply.source(), testRegionBytes);
    void* block = pool.allocate(PixelPool::largeBlockBytes - 1);
    EXPECT_FALSE(pool.inRegion(block));
    EXPECT_TRUE(supply.sizes.empty());
    pool.release(block, PixelPool::largeBlockBytes - 1);
}

TEST(PixelPool, LargeBlocksAreCarvedFromOneRegionOnPageBoundaries) {
    RegionSupply supply(8);
    PixelPool pool(supply.source(), testRegionBytes);
    void* first = pool.allocate(picture);
    void* second = pool.allocate(PixelPool::largeBlockBytes + 1);  // rounded up to 257 pages
    void* third = pool.allocate(picture);
    EXPECT_EQ(supply.sizes, std::vector<std::size_t>{testRegionBytes});
    for (void* block : {first, second, third}) {
        EXPECT_TRUE(pool.inRegion(block));
        EXPECT_EQ(address(block) % PixelPool::blockAlignment, 0u);
    }
    EXPECT_EQ(address(second) - address(first), picture);
    EXPECT_EQ(address(third) - address(second), PixelPool::largeBlockBytes + PixelPool::blockAlignment);
    EXPECT_EQ(pool.freeBytes(), testRegionBytes - 2 * picture - 257 * PixelPool::blockAlignment);
    for (void* block : {first, third}) pool.release(block, picture);
    pool.release(second, PixelPool::largeBlockBytes + 1);
    EXPECT_EQ(pool.freeBytes(), testRegionBytes);
}

// A freed block serves the next request of its size or smaller, in its place, taking no new region.
TEST(PixelPool, AFreedBlockIsUsedAgain) {
    struct Case {
        const char* name;
        std::size_t again;
    };
    for (const Case c : {Case{"same size", picture}, Case{"smaller", PixelPool::largeBlockBytes}}) {
        SCOPED_TRACE(c.name);
        RegionSupply supply(8);
        PixelPool pool(supply.source(), testRegionBytes);
        std::vector<void*> held;
        for (int i = 0; i < 6; ++i) held.push_back(pool.allocate(picture));  // 7.03 MB of the 8
        pool.release(held[2], picture);
        void* again = pool.allocate(c.again);
        EXPECT_EQ(again, held[2]);
        EXPECT_EQ(supply.sizes.size(), 1u);
        pool.release(again, c.again);
        for (int i : {0, 1, 3, 4, 5}) pool.release(held[i], picture);
        EXPECT_EQ(pool.freeBytes(), testRegionBytes);
    }
}

TEST(PixelPool, NeighbouringFreedBlocksServeALargerRequest) {
    RegionSupply supply(8);
    PixelPool pool(supply.source(), testRegionBytes);
    std::vector<void*> held;
    for (int i = 0; i < 6; ++i) held.push_back(pool.allocate(picture));
    pool.release(held[1], picture);
    pool.release(held[3], picture);
    pool.release(held[2], picture);  // joins both
    void* wide = pool.allocate(3 * picture);
    EXPECT_EQ(wide, held[1]);
    EXPECT_EQ(supply.sizes.size(), 1u);
}

// A region is added only when the free space left cannot hold the block: the regions total what
// the blocks need, one region at most partly used, and each full region's tail shorter than a block.
TEST(PixelPool, RegionsGrowOneAtATimeAsBlocksNeedThem) {
    RegionSupply supply(64);
    PixelPool pool(supply.source(), testRegionBytes);
    std::vector<void*> held;
    for (int count = 1; count <= 40; ++count) {
        const std::size_t regionsBefore = pool.regionBytesTotal();
        const std::size_t roomBefore = pool.largestFreeBytes();
        held.push_back(pool.allocate(picture));
        if (pool.regionBytesTotal() > regionsBefore) {
            EXPECT_LT(roomBefore, picture) << "block " << count << " took a region with room left";
        }
        const std::size_t regions = supply.sizes.size();
        ASSERT_LT(pool.regionBytesTotal(), count * picture + testRegionBytes + (regions - 1) * picture);
    }
    for (std::size_t size : supply.sizes) EXPECT_EQ(size, testRegionBytes);
    EXPECT_EQ(supply.sizes.size(), 7u);  // six pictures to a region: 40 need seven
    for (void* block : held) pool.release(block, picture);
}

TEST(PixelPool, ABlockLargerThanARegionGetsOneOfItsOwnInWholeHugePages) {
    RegionSupply supply(8);
    PixelPool pool(supply.source(), testRegionBytes);
    const std::size_t large = testRegionBytes + 1;
    void* block = pool.allocate(large);
    EXPECT_TRUE(pool.inRegion(block));
    EXPECT_EQ(supply.sizes, std::vector<std::size_t>{testRegionBytes + PixelPool::regionAlignment});
    pool.release(block, large);
}

// A source with nothing (a failed map, a platform without regions) leaves every block to the heap;
// one that runs dry part-way leaves the blocks it did give in their regions.
TEST(PixelPool, TheHeapServesWhenTheSourceGivesNothing) {
    RegionSupply supply(1);
    PixelPool pool(supply.source(), testRegionBytes);
    std::vector<void*> held;
    for (int i = 0; i < 8; ++i) held.push_back(pool.allocate(picture));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.inRegion(held[i]), i < 6) << "block " << i;
    EXPECT_EQ(pool.regionBytesTotal(), testRegionBytes);
    for (void* block : held) static_cast<std::byte*>(block)[picture - 1] = std::byte{1};  // all usable
    for (void* block : held) pool.release(block, picture);
    EXPECT_EQ(pool.freeBytes(), testRegionBytes);

    PixelPool none(nullptr, testRegionBytes);
    void* block = none.allocate(picture);
    EXPECT_FALSE(none.inRegion(block));
    none.release(block, picture);
}

TEST(PixelPool, ARequestTooLargeForAnyMemoryThrows) {
    RegionSupply supply(0);
    PixelPool pool(supply.source(), testRegionBytes);
    EXPECT_THROW(pool.allocate(static_cast<std::size_t>(-1) - 100), std::bad_alloc);
}

// --- the pool behind real images ---

using PixelStoreImages = ScreenTest;

TEST_F(PixelStoreImages, APictureInAFreedPicturesPlaceIsFilledAsNew) {
    auto first = createImage(640, 480);
    ASSERT_NE(first, nullptr);
    std::fill(first->pixels.begin(), first->pixels.end(), 0x12345678u);
    first.reset();
    auto second = createImage(640, 480);
    ASSERT_NE(second, nullptr);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) ASSERT_EQ(second->at(x, y), 0xFFFF00FFu) << x << ", " << y;
    }
}

}  // namespace
}  // namespace brask::test
