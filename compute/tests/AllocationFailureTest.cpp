// Allocations that cannot be had answer null or false and leave nothing behind: checked in
// a child process whose address space is capped just above what it uses.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "compute/CVLPyramid.h"
#include "compute/GenericKernels.h"
#include "compute/HostArray.h"
#include "compute/HostMemoryRegistry.h"
#include "compute/KernelRegistry.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/tests/MemoryLimit.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

QV_ALLOW_NULL_ALLOCATIONS

namespace {

using qv::filter::xImage;
using qv::parallel::HostMemoryRegistry;

// Room left above current use, 64 MiB. The 1 GiB requests below are sixteen times that, so they
// cannot fit.
constexpr uint64_t kHeadroom = 64ull << 20;
constexpr uint64_t kGiB = 1ull << 30;

// Reports a failed step of a child's check.
bool Failed(const char* step) {
    // A check hands back a single bool, so the name of the step that failed goes to stderr.
    std::fprintf(stderr, "failed: %s\n", step);
    return false;
}

// The count belongs to the registry's one shared instance, so a block left behind by any object
// that registers its memory there shows up as a difference.
uint64_t BytesInUse() {
    return HostMemoryRegistry::Instance().GetBytesInUse();
}

TEST(AllocationFailure, BuffersAndImagesAnswerNullAndLeaveNothing) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    // The cap holds for the whole process, so it is set in a child and the other tests keep their
    // address space.
    EXPECT_TRUE(qv::test::InChildProcess([] {
        std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", 4));
        // Taken after the device exists, so that whatever the device holds itself is not mistaken
        // for a leftover.
        const uint64_t before = BytesInUse();
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        // 1 GiB in chunks of 2 MiB: the first chunks fit under the cap, a later one does not.
        std::unique_ptr<qv::parallel::xBuffer> chunked(
            device->CreateBuffer(16384, 16384, 65536, nullptr, false, true, 32, false, false));
        // 16384 rows of 65536 bytes make 512 chunks of 32 rows, and 64 MiB has room for about 32
        // of them. The failure therefore comes midway, and equal counts show that the chunks
        // already obtained were given back.
        if (chunked != nullptr || BytesInUse() != before)
            return Failed("chunked buffer");
        // The same 1 GiB, now asked for as one contiguous block, so there is no partly filled
        // chunk list to undo.
        std::unique_ptr<qv::parallel::xBuffer> contiguous(
            device->CreateBuffer(16384, 16384, 65536, nullptr, false, true, 32, true, false));
        if (contiguous != nullptr || BytesInUse() != before)
            return Failed("contiguous buffer");
        std::unique_ptr<qv::parallel::xBuffer> linear(
            device->CreateLinearBuffer(kGiB, nullptr, false, true));
        if (linear != nullptr || BytesInUse() != before)
            return Failed("linear buffer");

        // The builder is a named object because GetLastBuilt is asked after Build has failed.
        // 16384 x 8192 pixels of 8 bytes are again 1 GiB.
        qv::filter::xImageBuilder builder;
        std::unique_ptr<xImage> image(builder.SetDevice(device.get())
                                          .SetWidth(16384)
                                          .SetHeight(8192)
                                          .SetFormat(0x3811)
                                          .Build());
        if (image != nullptr || builder.GetLastBuilt() != nullptr || BytesInUse() != before)
            return Failed("built image");
        // Here the image object exists before the request, so failure shows as false and a missing
        // buffer instead of a null image.
        xImage allocated(device.get());
        if (allocated.Allocate(16384, 8192, 0x3811, 0, nullptr, true, false, 32, true, false) ||
            allocated.GetBuffer() != nullptr || BytesInUse() != before)
            return Failed("allocated image");

        // Lifting the cap, the same requests succeed: nothing was left in a broken state.
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        std::unique_ptr<qv::parallel::xBuffer> again(
            device->CreateBuffer(16384, 16384, 65536, nullptr, false, true, 32, false, false));
        // Row 16383 is the last one and lies in the last chunk, so a pointer to it shows that the
        // allocation reached the end.
        return again != nullptr && again->RowPointer(16383) != nullptr ? true
                                                                       : Failed("after the cap");
    }));
}

TEST(AllocationFailure, ANamedBufferThatCannotBeMadeIsUnregistered) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    EXPECT_TRUE(qv::test::InChildProcess([] {
        std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", 4));
        ObjectRegistry registry;
        registry.SetDevice(device.get());
        const std::u16string name = MakeEdgeBufferName(1);
        // Registered before the cap, so that the large request below has an existing image to
        // replace.
        if (AcquireNamedBuffer(&registry, name, 64, 64, 16406, false) == nullptr)
            return Failed("small image");
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        // Another size replaces the registered image; this one cannot be had.
        if (AcquireNamedBuffer(&registry, name, 16384, 8192, 16406, false) != nullptr)
            return Failed("large image");
        // The old 64 x 64 image must be gone as well. The map is also counted directly, because an
        // entry that holds no usable image could escape the lookup.
        if (FindNamedBuffer(&registry, name) != nullptr || registry.GetObjects().count(name) != 0)
            return Failed("name still registered");
        // At 16 bytes a pixel this takes 64 KiB, which fits under the cap: one failed request must
        // not block later ones for the same name.
        if (AcquireNamedBuffer(&registry, name, 64, 64, 16406, false) == nullptr)
            return Failed("small image under the cap");
        return true;
    }));
}

TEST(AllocationFailure, APyramidWhoseScratchImagesCannotBeMadeIsCleared) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    EXPECT_TRUE(qv::test::InChildProcess([] {
        std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", 4));
        qv::filter::RegisterKernels(device.get(), qv::filter::generic::GenericKernels());
        // Named images are made on the registry's device; without one, AcquireNamedBuffer answers
        // null whatever memory is free.
        GetObjectRegistry().SetDevice(device.get());
        std::unique_ptr<xImage> source(qv::filter::xImageBuilder()
                                           .SetDevice(device.get())
                                           .SetWidth(4096)
                                           .SetHeight(2048)
                                           .SetFormat(0x502)
                                           .Build());
        // The source's scratch is acquired before the baseline is read and the cap is set, so it
        // neither counts as a leftover nor fails for want of memory.
        if (source == nullptr || qv::filter::common::AcquirePyramidScratch(source.get()) == nullptr)
            return Failed("source");
        qv::filter::common::CVLPyramid pyramid;
        const uint64_t before = BytesInUse();
        // Level 1 (16 MiB) fits; level 0's scratch images (64 MiB each) do not.
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        // Level 0 has 4096 x 2048 pixels of 8 bytes, 64 MiB; halving both sides gives the 16 MiB
        // of level 1. One level 0 image alone would need the whole headroom.
        if (qv::filter::common::BuildPyramid(&pyramid, nullptr, device.get(), source.get(), 2,
                                             0x3811, true, nullptr))
            return Failed("pyramid");
        // A level that did fit must go too: the level count shows the pyramid was emptied, the
        // byte count that its memory was returned.
        if (pyramid.GetLevelCount() != 0 || BytesInUse() != before)
            return Failed("pyramid left behind");
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        // Uses the same pyramid object again, so this also shows that the failed build left it fit
        // for another.
        return qv::filter::common::BuildPyramid(&pyramid, nullptr, device.get(), source.get(), 2,
                                                0x3811, true, nullptr)
                   ? true
                   : Failed("pyramid after the cap");
    }));
}

// A host array that cannot get its memory keeps what it held, and gets it once memory is back.
TEST(AllocationFailure, AHostArrayWithoutMemoryKeepsItsValues) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    EXPECT_TRUE(qv::test::InChildProcess([] {
        qv::parallel::HostArray<int32_t> a;
        if (!a.Allocate(3))
            return Failed("small array");
        // Marks the last element. New memory comes zeroed, so a 9 found later can only be the old
        // contents.
        a[2] = 9;
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        // 268435456 elements of 4 bytes.
        const size_t count = kGiB / sizeof(int32_t);
        // The size and the mark are read only once Allocate has answered false. They hold only if
        // the old block is kept until the new one has been obtained.
        if (a.Allocate(count) || a.size() != 3 || a[2] != 9)
            return Failed("zeroed array under the cap");
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        // Allocate and the size are checked first, so the index count - 1 is within the array when
        // it is read; the zero there shows the fill reached the last element.
        return a.Allocate(count) && a.size() == count && a[count - 1] == 0
                   ? true
                   : Failed("array after the cap");
    }));
}

}  // namespace
