/*
 * Checks that an entry's event can be stored through the address it hands out, and that finding it
 * set closes it.
 */
#include "foundation/CThreadEntry.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sync/SyncEvent.h"

namespace qv::util {
namespace {

using qv::platform::SyncEvent;

TEST(CThreadEntry, TheEventAddressIsWhereTheEntryKeepsItsEvent) {
    CThreadEntry entry(nullptr, nullptr, false);
    std::unique_ptr<SyncEvent>* slot = entry.GetEventHandleAddress();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->get(), nullptr);
    *slot = std::make_unique<SyncEvent>(SyncEvent::ResetMode::Manual, true);
    // The event was stored through the slot alone, so equal pointers show that both accessors
    // reach the same member.
    EXPECT_EQ(entry.GetEventHandle(), slot->get());
    // A set event makes the entry done and closes the event.
    EXPECT_TRUE(entry.IsDone());
    EXPECT_EQ(entry.GetEventHandle(), nullptr);
    EXPECT_EQ(entry.GetEventHandleAddress()->get(), nullptr);
}

}  // namespace
}  // namespace qv::util
