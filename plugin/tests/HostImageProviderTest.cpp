/*
 * Drives the provider's stripe reads and writes against an in-memory host and compares the tiles,
 * the document's bytes, the error codes and the host's call log. Start puts a document into a new
 * host, points the shared entry state at that host's record and builds the provider over it; a
 * test may then change the record or arrange a failure before it calls ReadHostTile or
 * WriteHostTile. Samples lie plane by plane throughout, and rectangles are given as left, top,
 * right, bottom.
 */
#include "plugin/CImagePSDataProvider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/HostEntry.h"
#include "plugin/RowTeam.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace qv::plugin {
namespace {

using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

// A result plane stack for a write of width x height: three planes of rowStride-sample rows
// and a transparency plane, with values that differ from row to row and sample to sample.
template <typename Sample>
std::vector<Sample> ResultPlanes(int32_t rowStride, int32_t height, int32_t planes) {
    std::vector<Sample> planeData(static_cast<size_t>(rowStride) * height * planes);
    for (size_t i = 0; i < planeData.size(); ++i) {
        // Keeps bits 24 to 31 of the product for bytes and bits 16 to 31 for words; the cast drops
        // what lies above. Sample 1 gives 0x9E3779B1, so 0x9E as a byte and 0x9E37 as a word.
        planeData[i] = static_cast<Sample>(i * 2654435761u >> (sizeof(Sample) == 1 ? 24 : 16));
    }
    return planeData;
}

// A document whose samples are given plane by plane (host values).
Document SmallDocument(int32_t width, int32_t height, int32_t depth, int32_t planes,
                       const std::vector<uint16_t>& samples) {
    Document document;
    document.width = width;
    document.height = height;
    document.depth = depth;
    document.planes = planes;
    // Sized only after the fields above are set, as the plane size follows from them. Samples that
    // are not given stay 0; more samples than width x height x planes would run past the end.
    document.pixels.resize(document.PlaneBytes() * planes);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (depth == 16) {
            std::memcpy(document.pixels.data() + 2 * i, &samples[i], 2);
        } else {
            document.pixels[i] = static_cast<uint8_t>(samples[i]);
        }
    }
    return document;
}

// Reads in the machine's byte order, as SmallDocument stores. The index counts samples, not bytes:
// in a 2 x 1 document of three planes, index 2 is the first green sample.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t index) {
    uint16_t word = 0;
    std::memcpy(&word, bytes.data() + 2 * index, 2);
    return word;
}

// The provider over a host, with the entry state a call of the entry point would set.
class ProviderTest : public ::testing::Test {
protected:
    // The host comes first because the entry and the provider both point into its record. The
    // whole entry is reset so that nothing of an earlier Start stays, but result keeps its value.
    void Start(Document document) {
        host = std::make_unique<TestHost>(std::move(document));
        HostEntry& entry = CurrentEntry();
        entry = HostEntry{};
        entry.filter = &host->Record();
        entry.basic = host->Record().sSPBasic;
        entry.result = &result;
        provider = std::make_unique<CImagePSDataProvider>(&host->Record(), nullptr);
    }
    void TearDown() override {
        // The suites go back while the entry still names the host's basic suite and the host is
        // alive; the fixture's members are destroyed only after TearDown. Clearing the entry then
        // drops its pointers to them.
        ReleaseHostSuites();
        CurrentEntry() = HostEntry{};
    }

    int16_t result = 0;
    std::unique_ptr<TestHost> host;
    // Declared after the host, so it is destroyed before the record it points to.
    std::unique_ptr<CImagePSDataProvider> provider;
};

TEST_F(ProviderTest, GreyDocumentReadsAsThreeEqualPlanes) {
    Start(SmallDocument(2, 1, 8, 1, {7, 250}));
    CImageTileData tile;
    ASSERT_TRUE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    EXPECT_EQ(tile.Colour(), (std::vector<uint8_t>{7, 250, 7, 250, 7, 250}));
}

TEST_F(ProviderTest, SixteenBitSamplesReadAtBothDepths) {
    // Red 32768, 64; green 63, 0; blue 16384, 32767.
    Start(SmallDocument(2, 1, 16, 3, {32768, 64, 63, 0, 16384, 32767}));
    CImageTileData wide;
    ASSERT_TRUE(provider->ReadHostTile(&wide, 0, 0, 2, 1, false));
    // Each host sample is doubled and held at 65535: 64 gives 128, and host white, 32768, would
    // give 65536.
    const uint16_t expectedWide[] = {65535, 128, 126, 0, 32768, 65534};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Word(wide.Colour(), i), expectedWide[i]) << i;
    }
    CImageTileData narrow;
    ASSERT_TRUE(provider->ReadHostTile(&narrow, 0, 0, 2, 1, true));
    // The last argument of the read asks for eight bits. A sample is divided by 128 with halves
    // rounded up: 64 gives 1, 63 gives 0, and 32768 / 128 = 256 is held at 255.
    EXPECT_EQ(narrow.Colour(), (std::vector<uint8_t>{255, 1, 0, 0, 128, 255}));
}

TEST_F(ProviderTest, SelectionAndTransparencyAreReadWithTheStripe) {
    Document document = SmallDocument(2, 2, 8, 3, std::vector<uint16_t>(12, 100));
    document.mask = {0, 255, 128, 0};
    document.transparency = {255, 200, 10, 0};
    Start(std::move(document));
    CImageTileData tile;
    ASSERT_TRUE(provider->ReadHostTile(&tile, 0, 1, 2, 2, false));  // the second row
    // Row 1 starts at index 2 of each two-column plane, so the tile holds that row alone; counting
    // from the document's top would give 0, 255 here.
    EXPECT_EQ(tile.Mask(), (std::vector<uint8_t>{128, 0}));
    EXPECT_EQ(tile.Transparency(), (std::vector<uint8_t>{10, 0}));
    // The transparency is the plane after the colour planes.
    EXPECT_EQ(host->Log().back(), "read 0,1-2,2 plane 3");
}

TEST_F(ProviderTest, MaskedWriteKeepsUnselectedPixelsExactly) {
    Document document = SmallDocument(3, 1, 8, 3, {255, 0, 90, 255, 0, 90, 255, 0, 90});
    document.mask = {0, 255, 128};
    Start(std::move(document));
    // Each plane's row is 10, 200, 200. The 10 lies under the unselected pixel, so it would show
    // if the mask were ignored.
    const uint8_t result8[] = {10, 200, 200, 10, 200, 200, 10, 200, 200};
    const uint8_t mask[] = {0, 255, 128};
    ASSERT_TRUE(provider->WriteHostTile(result8, nullptr, mask, 0, 0, 3, 1, 1, 3, 0));
    // Unselected 255 stays 255; fully selected takes 200; half selected (200 x 128 + 90 x 127
    // + 127) / 255 = 145.
    for (int plane = 0; plane < 3; ++plane) {
        const uint8_t* p = host->GetDocument().pixels.data() + plane * 3;
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 200);
        EXPECT_EQ(p[2], 145);
    }
    // The write leaves the record's request rectangles empty, so no stripe stays asked for.
    const pshost::FilterRecord& record = host->Record();
    EXPECT_EQ(record.outRect.right, 0);
    EXPECT_EQ(record.inRect.bottom, 0);
    EXPECT_EQ(record.maskRect.right, 0);
}

TEST_F(ProviderTest, SixteenBitWhiteIsWrittenAsHostWhite) {
    Start(SmallDocument(2, 1, 16, 3, std::vector<uint16_t>(6, 5)));
    const uint16_t pixels[] = {65535, 0, 65534, 1, 2, 3};
    ASSERT_TRUE(provider->WriteHostTile(pixels, nullptr, nullptr, 0, 0, 2, 1, 1, 2, 0));
    // Framework samples are halved with the half rounded up: 65535 gives 32768, 65534 gives 32767,
    // and both 1 and 2 give 1. No expected value is 5, so a sample left unwritten is noticed.
    const uint16_t expected[] = {32768, 0, 32767, 1, 1, 2};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Word(host->GetDocument().pixels, i), expected[i]) << i;
    }
}

TEST_F(ProviderTest, WrittenTransparencyOnlyLowersTheLayers) {
    Document document = SmallDocument(3, 1, 8, 1, {1, 2, 3});
    document.transparency = {200, 200, 200};
    Start(std::move(document));
    const uint8_t pixels[] = {9, 9, 9};
    // Only the high byte counts, and the lower of it and the layer's own value stays: 65535 and
    // 0xFF00 both give 255, so 200 remains, while 0x3210 gives 0x32, which is below 200.
    const uint16_t transparency[] = {65535, 0xFF00, 0x3210};
    ASSERT_TRUE(provider->WriteHostTile(pixels, transparency, nullptr, 0, 0, 3, 1, 1, 3, 3));
    EXPECT_EQ(host->GetDocument().transparency, (std::vector<uint8_t>{200, 200, 0x32}));
}

TEST_F(ProviderTest, ProgressOfFiveStripesIsReportedAtTwoFourAndFive) {
    Start(SmallDocument(1, 5, 8, 1, {1, 2, 3, 4, 5}));
    const uint8_t pixel[] = {0};
    for (int32_t y = 0; y < 5; ++y) {
        // One call per stripe; the 5 is the number of stripes in the whole write, and the provider
        // counts the finished ones across calls.
        ASSERT_TRUE(provider->WriteHostTile(pixel, nullptr, nullptr, 0, y, 1, y + 1, 5, 1, 0));
    }
    std::vector<std::string> progress;
    for (const std::string& line : host->Log()) {
        if (line.rfind("progress", 0) == 0) {
            progress.push_back(line);
        }
    }
    EXPECT_EQ(progress, (std::vector<std::string>{"progress 2/5", "progress 4/5", "progress 5/5"}));
    EXPECT_EQ(host->GetDocument().pixels, (std::vector<uint8_t>(5, 0)));
}

TEST_F(ProviderTest, FailedStripesFailTheReadAndTheWrite) {
    Start(SmallDocument(2, 2, 8, 3, std::vector<uint16_t>(12, 50)));
    // Stripes count from 0, so the first read succeeds and the second gets the error, which must
    // reach both the entry's result and LastFailure.
    host->FailStripe(1, -36);
    CImageTileData tile;
    EXPECT_TRUE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    EXPECT_FALSE(provider->ReadHostTile(&tile, 0, 1, 2, 2, false));
    EXPECT_EQ(result, -36);
    EXPECT_EQ(provider->LastFailure(), -36);

    // Start does not reset result, which still holds -36, so the -128 below must come from this
    // write.
    Start(SmallDocument(2, 2, 8, 3, std::vector<uint16_t>(12, 50)));
    host->FailStripe(0, -128);
    const uint8_t pixels[12] = {};
    EXPECT_FALSE(provider->WriteHostTile(pixels, nullptr, nullptr, 0, 0, 2, 2, 1, 2, 0));
    EXPECT_EQ(result, -128);
    // The pixels offered are all 0, so 50 everywhere shows that no plane of the failed stripe was
    // stored.
    EXPECT_EQ(host->GetDocument().pixels, (std::vector<uint8_t>(12, 50)));
}

TEST_F(ProviderTest, RecordsThatDoNotFitAreRefusedWithoutTouchingMemory) {
    Start(SmallDocument(2, 1, 8, 3, std::vector<uint16_t>(6, 1)));
    CImageTileData tile;
    host->Record().planes = host->Record().inLayerPlanes = 4;  // four colour planes
    EXPECT_FALSE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    // Back to three planes, so that the missing callback alone can cause the next refusal.
    host->Record().planes = host->Record().inLayerPlanes = 3;
    host->Record().advanceState = nullptr;
    EXPECT_FALSE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    EXPECT_FALSE(provider->ReadHostTile(&tile, 1, 0, 1, 1, false));  // empty rectangle
}

TEST_F(ProviderTest, LabDocumentsAreConvertedBothWays) {
    Document document = SmallDocument(2, 1, 8, 3, {10, 20, 30, 40, 50, 60});
    document.lab = true;
    Start(std::move(document));
    CImageTileData tile;
    ASSERT_TRUE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    // The host's stand-in conversion turns every component c into 255 - c.
    EXPECT_EQ(tile.Colour(), (std::vector<uint8_t>{245, 235, 225, 215, 205, 195}));
    ASSERT_TRUE(
        provider->WriteHostTile(tile.Colour().data(), nullptr, nullptr, 0, 0, 2, 1, 1, 2, 0));
    EXPECT_EQ(host->GetDocument().pixels, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    // The caller's pixels are not converted in place.
    EXPECT_EQ(tile.Colour()[0], 245);
}

TEST_F(ProviderTest, LabWithoutTheColourSpaceSuiteFails) {
    Document document = SmallDocument(2, 1, 16, 3, std::vector<uint16_t>(6, 9));
    document.lab = true;
    Start(std::move(document));
    // Without the suite neither direction can convert, so both must fail instead of passing Lab
    // values on as RGB. The 9 checked at the end would be 0 had the write gone through.
    host->RemoveColorSpaceSuite();
    CImageTileData tile;
    EXPECT_FALSE(provider->ReadHostTile(&tile, 0, 0, 2, 1, false));
    EXPECT_NE(provider->LastFailure(), 0);
    const uint16_t pixels[6] = {};
    EXPECT_FALSE(provider->WriteHostTile(pixels, nullptr, nullptr, 0, 0, 2, 1, 1, 2, 0));
    EXPECT_EQ(Word(host->GetDocument().pixels, 0), 9);
}

// The rows of every plane shared with a row team: the stripes read the same buffers, write
// the same document bytes and make the same host calls as on the host's thread alone, at
// both depths, with a selection and a transparent layer.
TEST_F(ProviderTest, ARowTeamReadsAndWritesWhatTheHostsThreadAloneDoes) {
    constexpr int32_t kWidth = 37;
    constexpr int32_t kHeight = 45;
    // Wider than the image, so every result row ends in three padding samples; stepping by the
    // width instead of the stride would shift each following row.
    constexpr int32_t kStride = 40;
    RowTeam team(3);
    for (const int32_t depth : {8, 16}) {
        Document document = qv::pluginhost::MakeSyntheticDocument(kWidth, kHeight, depth, 3);
        qv::pluginhost::AddEllipseSelection(document);
        qv::pluginhost::AddTransparency(document);
        struct Outcome {
            CImageTileData tile;
            std::vector<uint8_t> pixels;
            std::vector<uint8_t> transparency;
            std::vector<std::string> log;
        };
        Outcome outcomes[2];
        for (const bool shared : {false, true}) {
            Outcome& outcome = outcomes[shared ? 1 : 0];
            // Each run gets a new host with an empty log and its own copy of the document, so both
            // start from the same bytes.
            Start(document);
            provider->ShareRowsWith(shared ? &team : nullptr);
            // Starts below the top, so that a document row and its row in the tile differ by 3.
            ASSERT_TRUE(provider->ReadHostTile(&outcome.tile, 0, 3, kWidth, 40, false));
            const auto transparency = ResultPlanes<uint16_t>(kWidth, kHeight, 1);
            const std::vector<uint8_t> mask(document.mask);
            // The samples must have the document's depth. The transparency is 16-bit at both
            // depths and has its own stride, the plain width.
            if (depth == 16) {
                const auto pixels = ResultPlanes<uint16_t>(kStride, kHeight, 3);
                ASSERT_TRUE(provider->WriteHostTile(pixels.data(), transparency.data(), mask.data(),
                                                    0, 0, kWidth, kHeight, 1, kStride, kWidth));
            } else {
                const auto pixels = ResultPlanes<uint8_t>(kStride, kHeight, 3);
                ASSERT_TRUE(provider->WriteHostTile(pixels.data(), transparency.data(), mask.data(),
                                                    0, 0, kWidth, kHeight, 1, kStride, kWidth));
            }
            outcome.pixels = host->GetDocument().pixels;
            outcome.transparency = host->GetDocument().transparency;
            outcome.log = host->Log();
            // The team is local to the test and is destroyed before the fixture's provider, which
            // must not keep pointing to it.
            provider->ShareRowsWith(nullptr);
        }
        EXPECT_EQ(outcomes[1].tile.Colour(), outcomes[0].tile.Colour()) << depth;
        EXPECT_EQ(outcomes[1].tile.Mask(), outcomes[0].tile.Mask()) << depth;
        EXPECT_EQ(outcomes[1].tile.Transparency(), outcomes[0].tile.Transparency()) << depth;
        EXPECT_EQ(outcomes[1].pixels, outcomes[0].pixels) << depth;
        EXPECT_EQ(outcomes[1].transparency, outcomes[0].transparency) << depth;
        EXPECT_NE(outcomes[1].pixels, document.pixels) << depth;  // the write changed them
        // Compared line by line and in order, so a host call that is repeated, missing or out of
        // turn because of the team fails here.
        EXPECT_EQ(outcomes[1].log, outcomes[0].log) << depth;
    }
}

}  // namespace
}  // namespace qv::plugin
