/*
 * Checks that ShareImage gives out shared ownership of a registry image, so that a holder can go
 * on using the pixels after the registry has dropped its entry. One test follows a single share
 * past ReleaseAll; the other has three threads write through shares while the main thread keeps
 * releasing and refilling the same name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace {

// The caller owns the returned pointer; both users pass it straight to a registry entry.
qv::filter::xImage* NewImage(qv::parallel::x_device* device) {
    return qv::filter::xImageBuilder()
        .SetDevice(device)
        .SetWidth(8)
        .SetHeight(8)
        .SetFormat(0x412)
        .Build();
}

TEST(ObjectRegistryShare, AShareOutlivesTheEntry) {
    ObjectRegistry registry;
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    {
        auto lock = registry.Lock();
        registry.GetObjects()[u"edge"].object.reset(NewImage(device.get()));
        // Indexing alone creates an entry without an object, for which ShareImage must answer
        // null.
        registry.GetObjects()[u"note"];
    }
    std::shared_ptr<qv::filter::xImage> share = registry.ShareImage(u"edge");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share.get(), registry.FindImage(u"edge"));
    EXPECT_EQ(registry.ShareImage(u"note"), nullptr);
    EXPECT_EQ(registry.ShareImage(u"absent"), nullptr);
    registry.ReleaseAll();
    EXPECT_EQ(registry.FindImage(u"edge"), nullptr);
    // The image and its pixels are still there for the holder of the share.
    ASSERT_NE(share->GetBuffer(), nullptr);
    share->GetBuffer()->RowPointer(7)[31] = 5;
    EXPECT_EQ(share->GetWidth(), 8u);
}

// Threads that take shares and write through them while another releases and refills the
// registry: under the sanitizers, no race and no use after free.
TEST(ObjectRegistryShare, SharesSurviveConcurrentReleases) {
    ObjectRegistry registry;
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    const auto refill = [&] {
        auto lock = registry.Lock();
        registry.GetObjects()[u"edge"].object.reset(NewImage(device.get()));
    };
    refill();
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t) {
        users.emplace_back([&registry, t] {
            for (int i = 0; i < 300; ++i) {
                // Null is an expected answer here, when the call falls between ReleaseAll and the
                // refill.
                if (auto share = registry.ShareImage(u"edge")) {
                    for (int32_t y = 0; y < 8; ++y) {
                        // Each thread writes only its own byte column t, so the test adds no race
                        // of its own. The value wraps after 255 and is not checked.
                        share->GetBuffer()->RowPointer(y)[t] = uint8_t(i);
                    }
                }
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        registry.ReleaseAll();
        refill();
    }
    for (std::thread& u : users) {
        u.join();
    }
    // The last round ended with a refill, so the name must be filled again.
    EXPECT_NE(registry.FindImage(u"edge"), nullptr);
}

}  // namespace
