/*
 * Exercises the helpers that keep images in an ObjectRegistry under UTF-16 names, each name with a
 * signature of key and value pairs that tells whether its content still fits the caller's
 * parameters. The fixture gives the registry a CPU device, and the tests then acquire, sign, find
 * and release buffers through it. Temporary entries go with ReleaseTemporaryBuffers, while
 * persistent ones stay until ReleaseAll. Some tests put objects straight into the registry's maps
 * to reach states that the helpers alone would not produce.
 */
#include "compute/NamedBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compute/HostMemoryRegistry.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "foundation/FourCC.h"

namespace {

using Signature = ObjectRegistry::ParameterSignature;

constexpr int64_t kLuma = qv::FourCC("luma");
constexpr int64_t kColour = qv::FourCC("colr");

// An object whose deletion the test can see.
struct Tracked : qv::filter::xObject {
    explicit Tracked(bool* deleted) : deleted(deleted) {}
    ~Tracked() override { *deleted = true; }
    bool* deleted;
};

class NamedBuffersTest : public ::testing::Test {
protected:
    NamedBuffersTest() : device(qv::parallel::CreateCpuDevice("test")) {
        registry.SetDevice(device.get());
    }

    // Members are destroyed in reverse order, so the registry and the images it still holds go
    // before the device they were acquired on.
    std::unique_ptr<qv::parallel::xcpu_device> device;
    ObjectRegistry registry;
};

TEST(NamedBufferNames, BaseTextAndOneCodeUnitOfTheLevel) {
    EXPECT_EQ(MakeEdgeBufferName(2), std::u16string(u"edge\x0002"));
    // The explicit length keeps the closing NUL: six units of text plus the level 0 make 7.
    // Without it the string would end before the NUL.
    EXPECT_EQ(MakeEdge2BufferName(0), std::u16string(u"edge_2\0", 7));
    EXPECT_EQ(MakeGradBufferName(5), std::u16string(u"grad\x0005"));
    EXPECT_EQ(MakeGradTmpBufferName(1), std::u16string(u"gradtmp\x0001"));
    EXPECT_EQ(MakeEdgeBufferName(3).size(), 5u);  // the unit 3, not the digit "3"
    EXPECT_NE(MakeEdgeBufferName(3), std::u16string(u"edge3"));
}

TEST_F(NamedBuffersTest, SignaturesAreCurrentOnlyWhenEveryPairMatches) {
    const std::u16string name = MakeEdgeBufferName(2);
    SetNamedBufferSignature(&registry, name, {{kLuma, 10}, {kColour, -5}});
    struct Case {
        Signature signature;
        bool current;
        const char* what;
    };
    // The added pair {0, 0} must count as a difference, so a key that holds zero is not the same
    // as a missing key.
    const Case cases[] = {
        {{{kLuma, 10}, {kColour, -5}}, true, "the stored pairs"},
        {{{kColour, -5}, {kLuma, 10}}, true, "listed in another order: maps keep key order"},
        {{{kLuma, 10}, {kColour, -4}}, false, "one value differs"},
        {{{kLuma, 10}}, false, "one pair fewer"},
        {{{kLuma, 10}, {kColour, -5}, {0, 0}}, false, "one pair more"},
        {{{kLuma, 10}, {kColour + 1, -5}}, false, "one key differs"},
        {{}, false, "empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNamedBufferCurrent(&registry, name, c.signature), c.current) << c.what;
    }
}

TEST_F(NamedBuffersTest, ANameWithoutSignatureGetsAnEmptyOne) {
    const std::u16string name = MakeGradBufferName(1);
    // This query has a side effect: it answers false and leaves an empty signature under the
    // unknown name. The later query with {} then matches that entry, so the order of these checks
    // matters.
    EXPECT_FALSE(IsNamedBufferCurrent(&registry, name, {{kLuma, 0}}));
    ASSERT_EQ(registry.GetSignatures().count(name), 1u);
    EXPECT_TRUE(registry.GetSignatures().at(name).empty());
    EXPECT_TRUE(IsNamedBufferCurrent(&registry, name, {}));
    // A null registry is never current, not even for the empty signature that has just matched.
    EXPECT_FALSE(IsNamedBufferCurrent(nullptr, name, {}));
}

TEST_F(NamedBuffersTest, ReleasingTemporaryBuffersKeepsThePersistentOnes) {
    const std::u16string persistent = MakeEdgeBufferName(1);
    const std::u16string temporary = MakeGradTmpBufferName(1);
    ASSERT_NE(AcquireNamedBuffer(&registry, persistent, 8, 4, 14353, false), nullptr);
    ASSERT_NE(AcquireNamedBuffer(&registry, temporary, 8, 4, 1042, true), nullptr);
    bool trackedDeleted = false;
    // Entered directly as an object and its temporary flag, because AcquireNamedBuffer only makes
    // images.
    registry.GetObjects()[u"tracked"] = {std::make_unique<Tracked>(&trackedDeleted), true};
    SetNamedBufferSignature(&registry, persistent, {{kLuma, 1}});
    SetNamedBufferSignature(&registry, temporary, {{kLuma, 2}});

    ReleaseTemporaryBuffers(&registry);

    EXPECT_NE(FindNamedBuffer(&registry, persistent), nullptr);
    EXPECT_TRUE(IsNamedBufferCurrent(&registry, persistent, {{kLuma, 1}}));
    EXPECT_EQ(FindNamedBuffer(&registry, temporary), nullptr);
    // The entry itself must be gone, since FindNamedBuffer would also answer null for one that
    // merely lost its object.
    EXPECT_EQ(registry.GetObjects().count(temporary), 0u);
    EXPECT_EQ(registry.GetSignatures().count(temporary), 0u);
    EXPECT_TRUE(trackedDeleted);  // any temporary object, not only images
    ReleaseTemporaryBuffers(nullptr);
}

// In a batch an image made under a name takes back the chunk blocks of the image released
// before it: cleared for an ordinary one, as they were for one written before it is read.
TEST_F(NamedBuffersTest, WrittenBeforeReadBuffersTakeKeptBlocksAsTheyAre) {
    // 32 rows of 2048 float pixels: chunk blocks of the kept size.
    constexpr uint64_t kWidth = 2048;
    // Twice the 32 rows of one block, so each image takes two blocks.
    constexpr uint64_t kHeight = 64;
    constexpr int32_t kFloatFormat = 16407;
    const std::u16string name = u"tmpEnhBlur";
    // Declared outside the loop so that it is alive across each release and the acquire that
    // follows, when the blocks are handed on.
    const qv::parallel::KeptHostBlocks keep;
    for (const bool writtenFirst : {false, true}) {
        qv::filter::xImage* dirty =
            AcquireNamedBuffer(&registry, name, kWidth, kHeight, kFloatFormat, true);
        ASSERT_NE(dirty, nullptr);
        // Checks the premise of the test: 32 rows must fill exactly one block of the kept size, or
        // the reuse looked for below might not happen.
        ASSERT_EQ(32 * dirty->GetRowBytes(), qv::parallel::HostMemoryRegistry::kKeptBlockBytes);
        for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
            // A pattern other than zero tells old content from cleared memory.
            std::memset(dirty->GetBuffer()->RowPointer(y), 0x5A, dirty->GetRowBytes());
        }
        ReleaseTemporaryBuffers(&registry);
        qv::filter::xImage* image =
            AcquireNamedBuffer(&registry, name, kWidth, kHeight, kFloatFormat, true, writtenFirst);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->IsWrittenBeforeRead(), writtenFirst);
        std::vector<uint8_t> firstBytes;
        for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
            // Each row is reached through RowPointer because the rows do not lie in one block; its
            // first byte stands for the row.
            firstBytes.push_back(image->GetBuffer()->RowPointer(y)[0]);
        }
        // The first pass expects 64 zeros and the second 64 bytes of 0x5A, left over from the
        // released image.
        EXPECT_EQ(firstBytes, std::vector<uint8_t>(kHeight, writtenFirst ? 0x5A : 0))
            << "written first " << writtenFirst;
        ReleaseTemporaryBuffers(&registry);
    }
}

TEST_F(NamedBuffersTest, ReleaseAllDropsTheSignaturesToo) {
    SetNamedBufferSignature(&registry, u"maskhalf", {{kLuma, 3}});
    registry.ReleaseAll();
    // Looked at before the next query, which would itself add an empty signature for the name.
    EXPECT_TRUE(registry.GetSignatures().empty());
    EXPECT_FALSE(IsNamedBufferCurrent(&registry, u"maskhalf", {{kLuma, 3}}));
}

TEST_F(NamedBuffersTest, FindNamedBufferAnswersOnlyImages) {
    bool deleted = false;
    registry.GetObjects()[u"other"] = {std::make_unique<Tracked>(&deleted), false};
    // An entry that holds another kind of object is answered with null, just like an absent name.
    EXPECT_EQ(FindNamedBuffer(&registry, u"other"), nullptr);
    EXPECT_EQ(FindNamedBuffer(&registry, u"absent"), nullptr);
    qv::filter::xImage* image = AcquireNamedBuffer(&registry, u"temp2", 3, 3, 14353, true);
    EXPECT_EQ(FindNamedBuffer(&registry, u"temp2"), image);
    EXPECT_EQ(FindNamedBuffer(nullptr, u"temp2"), nullptr);
}

}  // namespace
