/*
 * Covers the registry's basic rules: one global instance, lookup by complete UTF-16 name, images
 * told apart from other objects, and deletion under its lock. Most tests fill a local registry's
 * maps while holding Lock, leave that scope, and then look at the result through FindImage or
 * ReleaseAll. Objects that count their deletions show when, and how often, the registry destroys
 * what it owns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "compute/ObjectRegistry.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace {

// Counts its deletions.
struct CountedObject : qv::filter::xObject {
    explicit CountedObject(int* deletions) : deletions(deletions) {}
    ~CountedObject() override { ++*deletions; }
    int* deletions;
};

TEST(ObjectRegistry, FirstCallsFromTwoThreadsGetTheSameRegistry) {
    ObjectRegistry* seen[2] = {};
    // Each thread writes its own slot, and the slots are read only after both joins, so the plain
    // array needs no lock.
    std::thread a([&] { seen[0] = &GetObjectRegistry(); });
    std::thread b([&] { seen[1] = &GetObjectRegistry(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &GetObjectRegistry());
}

TEST(ObjectRegistry, NamesAreWholeWideStrings) {
    ObjectRegistry registry;
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    // The length 7 takes in the NUL after the six letters. Without it the string would equal
    // u"tempBc" and the last check would fail.
    const std::u16string scratch(u"tempBc\0", 7);  // the pyramid scratch name ends in a NUL
    {
        auto lock = registry.Lock();
        registry.GetObjects()[scratch].object.reset(qv::filter::xImageBuilder()
                                                        .SetDevice(device.get())
                                                        .SetWidth(4)
                                                        .SetHeight(4)
                                                        .SetFormat(0x4016)
                                                        .Build());
    }
    EXPECT_NE(registry.FindImage(scratch), nullptr);
    EXPECT_EQ(registry.FindImage(u"tempBc"), nullptr);
}

TEST(ObjectRegistry, FindImageSkipsObjectsOfAnotherKind) {
    ObjectRegistry registry;
    int deletions = 0;
    {
        auto lock = registry.Lock();
        registry.GetObjects()[u"other"].object = std::make_unique<CountedObject>(&deletions);
        // Creates an entry whose object is null, which FindImage must pass over as well.
        registry.GetObjects()[u"empty"];
    }
    EXPECT_EQ(registry.FindImage(u"other"), nullptr);
    EXPECT_EQ(registry.FindImage(u"empty"), nullptr);
    EXPECT_EQ(registry.FindImage(u"absent"), nullptr);
}

TEST(ObjectRegistry, ReleaseAllDeletesEachObjectOnceAndKeepsTheDevice) {
    ObjectRegistry registry;
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    registry.SetDevice(device.get());
    int deletions = 0;
    {
        auto lock = registry.Lock();
        // The two entries differ in their temporary flag, as ReleaseAll must delete both kinds.
        registry.GetObjects()[u"a"] = {std::make_unique<CountedObject>(&deletions), true};
        registry.GetObjects()[u"b"] = {std::make_unique<CountedObject>(&deletions), false};
        registry.GetValues()[u"v"] = CValue(1, 0, 10, 5, 1, 100);
    }
    registry.ReleaseAll();
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(registry.GetObjects().empty());
    EXPECT_TRUE(registry.GetValues().empty());
    EXPECT_EQ(registry.GetDevice(), device.get());
    // A second release finds nothing left, so the count stays at 2.
    registry.ReleaseAll();
    EXPECT_EQ(deletions, 2);
}

TEST(ObjectRegistry, TheLockHoldsOffOtherThreads) {
    ObjectRegistry registry;
    int deletions = 0;
    std::atomic<bool> released{false};
    // Declared outside the locked block so that it can be joined after the lock is gone.
    std::thread releaser;
    {
        auto lock = registry.Lock();
        registry.GetObjects()[u"a"].object = std::make_unique<CountedObject>(&deletions);
        releaser = std::thread([&] {
            registry.ReleaseAll();
            released = true;
        });
        // Gives the other thread time to reach ReleaseAll. If it starts later than that, the
        // checks still pass but show less.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The releaser cannot have emptied the map while this thread holds the lock.
        EXPECT_FALSE(released.load());
        EXPECT_EQ(deletions, 0);
    }
    // Joining inside the block above would deadlock, because ReleaseAll waits for the lock that
    // this thread would still hold.
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(deletions, 1);
}

TEST(ObjectRegistry, HeldImagesAreDeletedWithTheRegistry) {
    int deletions = 0;
    {
        ObjectRegistry registry;
        // Declared after the registry, so the lock is released before the registry and its objects
        // are destroyed.
        auto lock = registry.Lock();
        registry.GetObjects()[u"a"].object = std::make_unique<CountedObject>(&deletions);
    }
    EXPECT_EQ(deletions, 1);
}

}  // namespace
