/*
 * Checks that buffer records are created with the right allocator and size, and that freeing
 * touches just the records the list holds. Most tests use the shared general allocator. Where a
 * wrong call to Free must be noticed, a CountingAllocator is put into the record and its counter
 * must stay 0.
 */
#include "foundation/BufferRecord.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/CBufferAllocatorGeneral.h"

namespace {

// Counts the blocks it is asked to free.
class CountingAllocator : public CBufferAllocator {
public:
    void* Allocate(int32_t) override { return nullptr; }
    void Free(void*) override { ++freed; }
    int freed = 0;
};

TEST(BufferRecord, AllocateRecordsTheGeneralAllocatorAndSize) {
    BufferRecord* record = AllocateBuffer(64);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->allocator, &CBufferAllocatorGeneral::Instance());
    EXPECT_EQ(record->size, 64u);
    ASSERT_NE(record->data, nullptr);
    std::memset(record->data, 0xAB, 64);  // the whole block is usable
    FreeBuffer(record);
}

TEST(BufferRecord, SizeZeroGivesAnEmptyBlock) {
    BufferRecord* record = AllocateBuffer(0);
    ASSERT_NE(record, nullptr);
    // Only the size is checked, which leaves open whether data is null.
    EXPECT_EQ(record->size, 0u);
    FreeBuffer(record);
}

TEST(BufferRecord, SizesBeyondTheAllocatorsRangeGiveNothing) {
    // 0x80000000 is one more than the largest int32_t, the type in which Allocate takes its size.
    EXPECT_EQ(AllocateBuffer(0x80000000u), nullptr);
    EXPECT_EQ(AllocateBuffer(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(CBufferAllocatorGeneral::Instance().Allocate(-1), nullptr);
}

TEST(BufferRecord, FreeIgnoresRecordsNotInTheList) {
    FreeBuffer(nullptr);

    CountingAllocator counting;
    // The record points to live objects, so wrongly freeing it would show up in the counter.
    BufferRecord foreign{&counting, 4, &counting};
    FreeBuffer(&foreign);
    EXPECT_EQ(counting.freed, 0);
    EXPECT_EQ(foreign.data, &counting);

    // Freeing twice: the second call finds no record (the sanitizer build catches a double
    // free here).
    BufferRecord* first = AllocateBuffer(8);
    BufferRecord* second = AllocateBuffer(8);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    FreeBuffer(first);
    FreeBuffer(first);
    FreeBuffer(second);
}

TEST(BufferRecord, FreeSkipsAMissingBlock) {
    BufferRecord* record = AllocateBuffer(16);
    ASSERT_NE(record, nullptr);
    CountingAllocator counting;
    // The block is returned by hand first, because clearing data loses the only pointer to it.
    CBufferAllocatorGeneral::Instance().Free(record->data);
    record->data = nullptr;
    record->allocator = &counting;
    FreeBuffer(record);
    EXPECT_EQ(counting.freed, 0);
}

}  // namespace
