#include "ui/viewer/FilterQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compute/xBuffer.h"
#include "engines/grain/KDFilterDataTab.h"
#include "ui/viewer/tests/PreviewTestSupport.h"

namespace previewtest {
namespace {

using Log = std::vector<std::string>;

class FilterQueueTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        source = NewPicture(48, 40, kRgb8);
        target = NewImage(48, 40, kRgb8);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        values = DefaultValues();
        queue = std::make_unique<FilterQueue>(EngineKeys());
    }
    // The queue's engine object goes before the fixture's device and images.
    void TearDown() override {
        queue.reset();
        PreviewFixture::TearDown();
    }

    // A request whose delivery is logged under the name.
    uint64_t Add(const std::string& name, const CValueList& list, xImage* to = nullptr) {
        return queue->AddRequest(
            source, to != nullptr ? to : target, &list, [this, name] { log.push_back(name); },
            nullptr);
    }
    bool Idle() { return !queue->IsRunning() && queue->GetPendingCount() == 0; }
    int32_t EngineValue(int32_t id) {
        return queue->GetEngineObject()->engine->GetValues()->GetLevelValue(-1, id);
    }

    std::unique_ptr<FilterQueue> queue;
    xImage* source = nullptr;
    xImage* target = nullptr;
    CValueList values;
    Log log;
};

TEST_F(FilterQueueTest, ARequestRunsTheEngineIntoTheTargetAndIsDeliveredOnce) {
    const uint64_t before = HashOf(target);
    std::vector<int> progress;
    const uint64_t id = queue->AddRequest(
        source, target, &values, [this] { log.push_back("done"); },
        [&](int p) { progress.push_back(p); });
    EXPECT_NE(id, 0u);
    EXPECT_EQ(queue->GetCurrentId(), id);
    EXPECT_TRUE(queue->IsRunning());
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
    EXPECT_EQ(log, Log{"done"});
    EXPECT_NE(HashOf(target), before);
    // The engine's progress is passed on as it is, each stage's upper end.
    ASSERT_FALSE(progress.empty());
    for (int p : progress)
        EXPECT_TRUE(p == 0 || p == 5 || p == 10 || p == 20 || p == 30 || p == 70 || p == 100) << p;
}

TEST_F(FilterQueueTest, ValuesReachTheEngineByIndexClampedAndMissingKeysReadAsTheLargestValue) {
    // Grain density (index 0) runs 0..100: 250 is clamped to 100. A list without the key of
    // index 62 reads 2147483647 there, clamped to that parameter's maximum.
    const auto& table = qv::filter::processor::kd::KDParameterTable();
    CValueList list = With(values, 0, 250);
    list.entries.erase(list.entries.begin() + 62);
    Add("a", list);
    ASSERT_TRUE(WaitFor([&] { return log.size() == 1; }));
    EXPECT_EQ(EngineValue(0), table[0].max);
    EXPECT_EQ(EngineValue(62), table[62].max);
    EXPECT_EQ(EngineValue(5), table[5].defaultValue);
}

TEST_F(FilterQueueTest, RequestsAddedDuringARunWaitAndStartInIdOrder) {
    const uint64_t a = Add("a", values);
    const uint64_t b = Add("b", With(values, 0, 10));
    const uint64_t c = Add("c", With(values, 0, 20));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(queue->GetCurrentId(), a);
    EXPECT_EQ(queue->GetPendingCount(), 2u);
    const std::shared_ptr<xImage> attached = queue->GetEngineObject()->engine->GetTarget();
    ASSERT_TRUE(WaitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    // New values alone keep the engine object and what is attached to it.
    EXPECT_EQ(queue->GetEngineObject()->engine->GetTarget(), attached);
}

TEST_F(FilterQueueTest, ANewTargetRecreatesTheEngineObject) {
    Add("a", values);
    ASSERT_TRUE(WaitFor([&] { return log.size() == 1; }));
    // The pixels the engine object writes into.
    auto attachedTarget = [&] {
        return queue->GetEngineObject()->engine->GetTarget()->GetBuffer()->RowPointer(0);
    };
    EXPECT_EQ(attachedTarget(), target->GetBuffer()->RowPointer(0));
    xImage* other = NewImage(48, 40, kRgb8);
    Add("b", values, other);
    EXPECT_EQ(attachedTarget(), other->GetBuffer()->RowPointer(0));
    ASSERT_TRUE(WaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(HashOf(other), HashOf(target));  // same source, same values
}

TEST_F(FilterQueueTest, ARequestEqualToTheDeliveredOneIsDeliveredInsideAddRequest) {
    Add("a", values);
    ASSERT_TRUE(WaitFor([&] { return Idle() && log.size() == 1; }));
    Add("again", values);
    EXPECT_EQ(log, (Log{"a", "again"}));
    EXPECT_FALSE(queue->IsRunning());
    // A request queued from inside such a delivery is taken at once.
    queue->AddRequest(
        source, target, &values,
        [&] {
            log.push_back("outer");
            Add("inner", values);
        },
        nullptr);
    EXPECT_EQ(log, (Log{"a", "again", "outer", "inner"}));
}

TEST_F(FilterQueueTest, CancellingTheRunningJobStopsItAndStartsTheNextPendingOne) {
    const uint64_t a = Add("a", values);
    const uint64_t b = Add("b", With(values, 0, 10));
    const uint64_t c = Add("c", With(values, 0, 20));
    queue->CancelRequest(c);  // pending: only removed
    EXPECT_EQ(queue->GetPendingCount(), 1u);
    queue->CancelRequest(a);
    EXPECT_EQ(queue->GetCurrentId(), b);
    EXPECT_TRUE(queue->IsRunning());
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
    EXPECT_EQ(log, Log{"b"});
}

TEST_F(FilterQueueTest, CancelAllDropsEverything) {
    Add("a", values);
    Add("b", With(values, 0, 10));
    queue->CancelAll();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(queue->GetCurrentId(), 0u);
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
    EXPECT_TRUE(log.empty());
}

TEST_F(FilterQueueTest, RequestsWithoutImagesAreRefused) {
    EXPECT_EQ(queue->AddRequest(source, nullptr, &values, nullptr, nullptr), 0u);
    EXPECT_EQ(queue->AddRequest(nullptr, target, &values, nullptr, nullptr), 0u);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(queue->GetEngineObject(), nullptr);
}

TEST_F(FilterQueueTest, AnEngineFailureIsDroppedAndDoesNotBlockTheNextJob) {
    // A target one row short of the source: the engine's filter stage refuses it.
    xImage* shortTarget = NewImage(48, 39, kRgb8);
    Add("failing", values, shortTarget);
    Add("next", With(values, 0, 10));
    ASSERT_TRUE(WaitFor([&] { return !log.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_EQ(log, Log{"next"});
    // The same request once more is run again, not taken as delivered.
    Add("failing again", values, shortTarget);
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
    EXPECT_EQ(log, Log{"next"});
}

TEST_F(FilterQueueTest, ARequestEqualToACancelledOneIsRunAndDelivered) {
    const uint64_t a = Add("a", values);
    queue->CancelRequest(a);
    Add("b", values);  // values and images equal to the cancelled request
    EXPECT_TRUE(queue->IsRunning());
    ASSERT_TRUE(WaitFor([&] { return !log.empty(); }));
    EXPECT_EQ(log, Log{"b"});
}

TEST_F(FilterQueueTest, RequestsThatCannotStartDoNotBlockTheQueue) {
    // Without values there is nothing to run: such requests stay undelivered.
    const CValueList none;
    queue->AddRequest(
        source, target, &none, [&] { log.push_back("empty"); }, nullptr);
    EXPECT_FALSE(queue->IsRunning());
    queue->AddRequest(
        source, target, &none, [&] { log.push_back("empty too"); }, nullptr);
    EXPECT_FALSE(queue->IsRunning());
    EXPECT_TRUE(log.empty());
    // A request that can run, behind one that could not.
    Add("a", values);
    ASSERT_TRUE(WaitFor([&] { return !log.empty(); }));
    EXPECT_EQ(log, Log{"a"});
}

TEST_F(FilterQueueTest, DestroyingTheQueueDuringARunCallsNothing) {
    {
        FilterQueue local(EngineKeys());
        local.AddRequest(
            source, target, &values, [&] { log.push_back("never"); }, nullptr);
        EXPECT_TRUE(local.IsRunning());
    }
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
    EXPECT_TRUE(log.empty());
}

TEST_F(FilterQueueTest, JobIdsGrowAcrossQueues) {
    FilterQueue other(EngineKeys());
    const uint64_t a = Add("a", values);
    const uint64_t b = other.AddRequest(source, target, &values, nullptr, nullptr);
    const uint64_t c = Add("c", values);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
}

}  // namespace
}  // namespace previewtest
