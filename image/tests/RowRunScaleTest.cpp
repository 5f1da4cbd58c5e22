// The scaling kernels read a tile's rows only in the runs the tile gives (CImageTile::RowRun):
// a tile that keeps its rows elsewhere and apart, as a view that looks into other tiles does
// (the standalone program's virtual views), scales to the same bytes as a plain one.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/CGenericImage.h"
#include "image/tests/TestImages.h"

namespace ui::image {
namespace {

// A tile whose rows are read in runs of 7 pixels from memory of its own (Keep), while its
// pixel block holds something else: a kernel that read the block directly would see it.
template <class P>
class RunTile : public CImageTileInfo<P, CImageTileBuffer<P>> {
public:
    explicit RunTile(CImage* owner) : CImageTileInfo<P, CImageTileBuffer<P>>(owner) {}
    void Keep() {
        const size_t bytes = static_cast<size_t>(this->GetRowBytes() * this->Height());
        kept.assign(this->pixels, this->pixels + bytes);
        std::fill_n(this->pixels, bytes, uint8_t{0x55});
    }
    const uint8_t* RowRun(int32_t x, int32_t y, int32_t* end) const override {
        *end = std::min(this->Width(), (x / 7 + 1) * 7);
        return kept.data() + int64_t{y} * this->GetRowBytes() + int64_t{x} * P::kBytesPerPixel;
    }

private:
    std::vector<uint8_t> kept;
};

template <class P>
void ExpectSameScale(int32_t a) {
    const auto fill = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 7); };
    auto plain = test::MakeTiledImage<P>(150, 90, 64, 64, fill);
    CGenericImage<RunTile<P>> runs;
    test::DescribeAs8Bit<P>(runs);
    runs.width = 150;
    runs.height = 90;
    ASSERT_TRUE(runs.SplitIntoTiles(64, 64, false));
    test::FillTiles(runs, fill);
    for (int32_t i = 0; i < runs.TileCount(); ++i)
        static_cast<RunTile<P>*>(runs.GetTile(i))->Keep();
    runs.SetTilesReady(true);
    EXPECT_EQ(test::ScaleBilinearInline<P>(runs, a), test::ScaleBilinearInline<P>(*plain, a))
        << "ratio " << a;
}

TEST(RowRunScaleTest, RowsReadInRunsScaleLikePlainRows) {
    for (int32_t a : {1024, 512, 300, 97}) {
        ExpectSameScale<RRGGBB8Info>(a);
        ExpectSameScale<RRGGBBAA8Info>(a);
    }
}

}  // namespace
}  // namespace ui::image
