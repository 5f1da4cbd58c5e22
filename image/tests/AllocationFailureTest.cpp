// Tiled images that cannot have their memory answer false and stay as they were: checked in
// a child process whose address space is capped just above what it uses.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "compute/tests/MemoryLimit.h"
#include "image/CImage.h"
#include "image/CImageTileInfo.h"
#include "image/tests/TestImages.h"

QV_ALLOW_NULL_ALLOCATIONS

namespace ui::image {
namespace {

constexpr uint64_t kHeadroom = 32ull << 20;

bool Failed(const char* step) {
    std::fprintf(stderr, "failed: %s\n", step);
    return false;
}

// 16384 x 16384 RGB pixels: 768 MiB in tiles of 3 MiB, far beyond the cap.
TEST(TiledImageAllocationFailure, TilesThatCannotBeMadeLeaveTheImageAsItWas) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    EXPECT_TRUE(qv::test::InChildProcess([] {
        CImage image;
        test::DescribeAs8Bit<RRGGBB8Info>(image);
        image.width = 2048;
        image.height = 1024;
        if (!image.SplitIntoTiles(1024, 1024, false) || image.TileCount() != 2)
            return Failed("small grid");
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        image.width = 16384;
        image.height = 16384;
        if (image.SplitIntoTiles(1024, 1024, false))
            return Failed("large grid");
        if (image.TileCount() != 2)
            return Failed("tiles left behind");
        CImage scaled;
        test::DescribeAs8Bit<RRGGBB8Info>(scaled);
        image.width = 2048;
        image.height = 1024;
        // A block for a grid eight times the size (384 MiB) cannot be had.
        if (CImage::CreateScaledTileGrid(scaled, image, 8192, 1024, true, true) ||
            scaled.TileCount() != 0 || scaled.pixels != nullptr)
            return Failed("scaled grid");
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        return CImage::CreateScaledTileGrid(scaled, image, 2048, 1024, true, true) &&
                       image.SplitIntoTiles(1024, 1024, false)
                   ? true
                   : Failed("after the cap");
    }));
}

}  // namespace
}  // namespace ui::image
