#include "compute/NamedBuffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"

using qv::filter::xImage;

namespace {

// The pyramid scratch name: "tempBc" with one NUL character, seven characters in all.
const std::u16string kTempBc(u"tempBc\0", 7);

// An object whose deletion the test can see.
struct Tracked : qv::filter::xObject {
    explicit Tracked(bool* deleted) : deleted(deleted) {}
    ~Tracked() override { *deleted = true; }
    bool* deleted;
};

// An image whose deletion the test can see.
struct TrackedImage : xImage {
    TrackedImage(qv::parallel::x_device* device, bool* deleted)
        : xImage(device), deleted(deleted) {}
    ~TrackedImage() override { *deleted = true; }
    bool* deleted;
};

class AcquireNamedBufferTest : public ::testing::Test {
protected:
    AcquireNamedBufferTest() : device(qv::parallel::CreateCpuDevice("test")) {
        registry.SetDevice(device.get());
    }

    // Registers a tracked 16406 image of the given width under kTempBc.
    TrackedImage* RegisterTracked(uint64_t width, bool* deleted) {
        auto image = std::make_unique<TrackedImage>(device.get(), deleted);
        EXPECT_TRUE(
            image->Allocate(width, 8, 16406, width * 16, nullptr, true, false, 32, true, false));
        TrackedImage* raw = image.get();
        registry.GetObjects()[kTempBc] = {std::move(image), true};
        return raw;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
    ObjectRegistry registry;
};

TEST_F(AcquireNamedBufferTest, SameRequestReusesTheImage) {
    xImage* first = AcquireNamedBuffer(&registry, kTempBc, 100, 20, 16406, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRowBytes(), 1600u);  // 4 channels x 4 bytes x 100
    EXPECT_EQ(first->GetWidth(), 100u);
    EXPECT_EQ(first->GetHeight(), 20u);
    EXPECT_EQ(first->GetFormat(), 16406);
    EXPECT_NE(first->GetBuffer(), nullptr);
    EXPECT_EQ(first->GetBuffer()->GetRowsPerChunk(), 32);
    EXPECT_TRUE(first->IsChunked());
    EXPECT_TRUE(registry.GetObjects()[kTempBc].temporary);

    EXPECT_EQ(AcquireNamedBuffer(&registry, kTempBc, 100, 20, 16406, false), first);
    EXPECT_TRUE(registry.GetObjects()[kTempBc].temporary);  // reuse keeps the flag
    EXPECT_EQ(registry.FindImage(kTempBc), first);
    // The name is compared whole: without its NUL it is another name.
    EXPECT_EQ(registry.FindImage(u"tempBc"), nullptr);
}

TEST_F(AcquireNamedBufferTest, AnyDifferenceReplacesTheImage) {
    struct {
        uint64_t width, height;
        int32_t format;
    } const cases[] = {
        {101, 8, 16406},  // width
        {100, 9, 16406},  // height
        {100, 8, 16405},  // format, same row bytes
        {100, 8, 14353},  // format and row bytes
    };
    for (const auto& c : cases) {
        bool deleted = false;
        TrackedImage* old = RegisterTracked(100, &deleted);
        ASSERT_EQ(AcquireNamedBuffer(&registry, kTempBc, 100, 8, 16406, false), old);
        ASSERT_FALSE(deleted);

        xImage* fresh = AcquireNamedBuffer(&registry, kTempBc, c.width, c.height, c.format, false);
        EXPECT_TRUE(deleted) << c.width << " " << c.height << " " << c.format;
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetWidth(), c.width);
        EXPECT_EQ(fresh->GetHeight(), c.height);
        EXPECT_EQ(fresh->GetFormat(), c.format);
        EXPECT_FALSE(registry.GetObjects()[kTempBc].temporary);  // the new request's flag
    }
}

TEST_F(AcquireNamedBufferTest, AnObjectThatIsNoImageIsReplaced) {
    bool deleted = false;
    registry.GetObjects()[kTempBc] = {std::make_unique<Tracked>(&deleted), false};
    xImage* image = AcquireNamedBuffer(&registry, kTempBc, 10, 10, 16406, true);
    EXPECT_TRUE(deleted);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(registry.FindImage(kTempBc), image);
}

TEST_F(AcquireNamedBufferTest, PlanarImagesAreMadeAnewEachTime) {
    // 1539 (planar 3 x 8-bit) asks for 300 row bytes at width 100; the image stores the
    // 100 bytes of one plane, so the next request cannot match it.
    bool deleted = false;
    auto tracked = std::make_unique<TrackedImage>(device.get(), &deleted);
    ASSERT_TRUE(tracked->Allocate(100, 4, 1539, 300, nullptr, true, false, 32, true, false));
    EXPECT_EQ(tracked->GetRowBytes(), 100u);
    registry.GetObjects()[kTempBc] = {std::move(tracked), false};

    xImage* image = AcquireNamedBuffer(&registry, kTempBc, 100, 4, 1539, false);
    EXPECT_TRUE(deleted);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetRowBytes(), 100u);
}

// A failed allocation used to leave an image without pixels registered and returned it as
// if usable; now the caller gets null and the name is gone, so the pyramid's lookup cannot
// find it either.
TEST_F(AcquireNamedBufferTest, FailedAllocationIsReportedAndUnregistered) {
    bool deleted = false;
    RegisterTracked(100, &deleted);
    EXPECT_EQ(AcquireNamedBuffer(&registry, kTempBc, 100, 8, 0x999, true),
              nullptr);  // no such code
    EXPECT_TRUE(deleted);
    EXPECT_EQ(registry.GetObjects().count(kTempBc), 0u);

    EXPECT_EQ(AcquireNamedBuffer(&registry, kTempBc, 0, 8, 16406, true), nullptr);  // no width
    EXPECT_EQ(registry.GetObjects().count(kTempBc), 0u);

    registry.SetDevice(nullptr);
    EXPECT_EQ(AcquireNamedBuffer(&registry, kTempBc, 10, 10, 16406, true), nullptr);
    EXPECT_EQ(registry.FindImage(kTempBc), nullptr);

    EXPECT_EQ(AcquireNamedBuffer(nullptr, kTempBc, 10, 10, 16406, true), nullptr);
}

TEST_F(AcquireNamedBufferTest, ThreadsAcquireTheirOwnNamesAtOnce) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::u16string name = u"scratch" + std::u16string(1, char16_t(u'0' + t));
            for (int i = 0; i < 40; ++i) {
                const uint64_t width = 8 + (i % 3);
                xImage* image = AcquireNamedBuffer(&registry, name, width, 4, 14353, true);
                if (!image || image->GetWidth() != width)
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(registry.GetObjects().size(), size_t{kThreads});
}

}  // namespace
