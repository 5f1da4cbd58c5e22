#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "compute/FilterDataTab.h"
#include "compute/KernelRegistry.h"
#include "compute/ProcessorBase.h"
#include "compute/RowKernel.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xKernel.h"
#include "foundation/FourCC.h"

namespace {

using qv::filter::xImage;
using qv::filter::processor::FilterDataTab;
using qv::filter::processor::ProcessorBase;
using qv::parallel::CancelByte;
using qv::parallel::KernelArg;

constexpr int64_t kLevel = qv::FourCC("tsLv");
constexpr int32_t kWidth = 24;
constexpr int32_t kHeight = 70;       // three chunks, the last one short
constexpr int32_t kFailingLevel = 0;  // a run with this level fails before its stages

// Row bodies over one byte per pixel: fill writes the value argument, addOne adds 1.
void FillRow(const std::vector<KernelArg>& args, int32_t y) {
    if (args.size() != 2) {
        return;
    }
    std::memset(args[0].RowPointer(y), args[1].intValue, kWidth);
}

void AddOneRow(const std::vector<KernelArg>& args, int32_t y) {
    if (args.size() != 1) {
        return;
    }
    uint8_t* row = args[0].RowPointer(y);
    for (int32_t x = 0; x < kWidth; ++x) {
        ++row[x];
    }
}

// Set once the device's kernel table (and so the device) is destroyed.
bool gDeviceGone = false;

bool RegisterTestKernels(qv::parallel::x_device* device) {
    static const qv::filter::KernelEntry kEntries[] = {
        {"kernel::generic::fill", qv::filter::RowKernel<FillRow>},
        {"kernel::generic::addOne", qv::filter::RowKernel<AddOneRow>},
    };
    if (!qv::filter::RegisterKernels(device, kEntries)) {
        return false;
    }
    // An entry whose function object reports the table's destruction: the last copy of
    // the token is the one in the table.
    std::shared_ptr<void> life(nullptr, [](void*) { gDeviceGone = true; });
    auto* cpu = static_cast<qv::parallel::xcpu_device*>(device);
    cpu->RegisterKernel("life", [life](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                       qv::parallel::xcpu_device::KernelInfo) {
        return qv::parallel::KernelRet{first, end};
    });
    return true;
}

struct StageInput {
    xImage* target;
    int32_t value;
};
struct StageOutput {
    int32_t rows = 0;
};

// A stage launching one row kernel over the target.
class KernelStage : public ProcessorBase<StageInput, StageOutput> {
public:
    KernelStage(qv::parallel::x_device* device, qv::parallel::xKernel* kernel, std::string name,
                const CancelByte* cancel)
        : ProcessorBase(device, kernel), name_(std::move(name)), cancel_(cancel) {}

    bool Process(StageInput* input, StageOutput* output) override {
        input_ = input;
        output_ = output;
        std::vector<KernelArg> args{KernelArg(input->target->GetBuffer())};
        if (name_ == "kernel::generic::fill") {
            args.emplace_back(input->value);
        }
        kernel_->SetKernelName(name_);
        kernel_->Launch(args, static_cast<int32_t>(input->target->GetHeight()));
        output->rows = static_cast<int32_t>(input->target->GetHeight());
        return kernel_->RunKernel(cancel_, true);
    }

private:
    std::string name_;
    const CancelByte* cancel_;
};

// A two-stage engine: fill the target with the level value, then add 1, with the progress
// pairs (0, 50) and (50, 100). Runs can be held at their start until they are cancelled.
class TestTab : public FilterDataTab {
public:
    TestTab() : FilterDataTab(RegisterTestKernels) {}
    ~TestTab() override { Stop(); }

    bool Run(const CValueList& values, const CancelByte* cancel,
             const ProgressCallback& progress) override {
        const int32_t level = values.GetValue(kLevel);
        if (level == kFailingLevel) {
            return false;
        }
        if (runLevel_ != -1 && level != runLevel_) {
            while (!qv::parallel::IsCancelled(cancel)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (qv::parallel::IsCancelled(cancel)) {
            return false;
        }
        StageInput input{GetTarget().get(), level};
        StageOutput output;
        const char* stages[] = {"kernel::generic::fill", "kernel::generic::addOne"};
        for (int s = 0; s < 2; ++s) {
            KernelStage stage(GetDevice(), nullptr, stages[s], cancel);
            if (!stage.Process(&input, &output)) {
                return false;
            }
            if (progress) {
                progress(50 * s, 50 * (s + 1));
            }
        }
        return !qv::parallel::IsCancelled(cancel);
    }
    xImage* GetPreparedImage() override { return nullptr; }
    const qv::filter::processor::NoiseProfileBase* GetNoiseProfile() const override {
        return nullptr;
    }
    void SetNoiseProfile(std::unique_ptr<qv::filter::processor::NoiseProfileBase>) override {}
    std::vector<ParameterRange> GetParameterRanges() const override { return {}; }
    void BuildParameterTable() override {
        values_ = std::make_unique<CValueList>();
        values_->entries.emplace_back(kLevel, 0, 200, 10, 1, 100);
    }
    bool InitPyramid() override { return true; }

    // Runs whose level differs wait until they are cancelled; -1 runs every job.
    void RunOnlyLevel(int32_t level) { runLevel_ = level; }

private:
    std::atomic<int32_t> runLevel_{-1};
};

class FilterDataTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tab.InitDevice());
        tab.BuildParameterTable();
        tab.CreateQueue();
        tab.SetTarget(std::shared_ptr<xImage>(qv::filter::xImageBuilder()
                                                  .SetDevice(tab.GetDevice())
                                                  .SetWidth(kWidth)
                                                  .SetHeight(kHeight)
                                                  .SetFormat(0x413)
                                                  .Build()));
    }

    // Every pixel of the target equals value.
    bool TargetIs(int value) const {
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = tab.GetTarget()->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                if (row[x] != value) {
                    return false;
                }
            }
        }
        return true;
    }

    TestTab tab;
};

TEST_F(FilterDataTabTest, ASynchronousPostRunsTheStageChain) {
    tab.SetValue(kLevel, 7);
    std::vector<std::pair<int, int>> pairs;
    std::vector<bool> results;
    ASSERT_TRUE(tab.Post([&](int32_t begin, int32_t end) { pairs.emplace_back(begin, end); },
                         [&](bool finished) { results.push_back(finished); }, false));
    // The post returned only after the run.
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 50}, {50, 100}}));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(TargetIs(8));
}

// A, B and C are posted while A runs: A and B wait until they are cancelled (A when B
// arrives, B when C does), all three are handled in order, and only C finishes.
TEST_F(FilterDataTabTest, OnlyTheNewestOfThreeRunsToCompletion) {
    tab.RunOnlyLevel(3);
    std::mutex mutex;
    std::string results;
    for (char name : {'A', 'B', 'C'}) {
        const bool last = name == 'C';
        tab.SetValue(kLevel, name - 'A' + 1);
        ASSERT_TRUE(tab.Post(
            {},
            [&, name](bool finished) {
                std::lock_guard lock(mutex);
                results += name;
                results += finished ? '+' : '-';
            },
            !last));
    }
    EXPECT_EQ(results, "A-B-C+");
    EXPECT_TRUE(TargetIs(4));
}

TEST_F(FilterDataTabTest, ValuesOutsideTheRangeChangeNothing) {
    tab.SetValue(kLevel, 201);
    tab.SetValue(kLevel, -1);
    tab.SetValue(qv::FourCC("none"), 5);
    EXPECT_EQ(tab.GetValues()->GetValue(kLevel), 10);
    tab.SetValue(kLevel, 200);
    EXPECT_EQ(tab.GetValues()->GetValue(kLevel), 200);
}

TEST_F(FilterDataTabTest, ASynchronousRunAnswersItsOwnResult) {
    std::vector<std::pair<int, int>> pairs;
    tab.SetValue(kLevel, 5);
    EXPECT_TRUE(tab.RunSync([&](int32_t begin, int32_t end) { pairs.emplace_back(begin, end); }));
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 50}, {50, 100}}));
    EXPECT_TRUE(TargetIs(6));
    tab.SetValue(kLevel, kFailingLevel);
    EXPECT_FALSE(tab.RunSync({}));  // posted, but the run itself failed
    EXPECT_EQ(tab.GetRunning().load(), 0);
}

// The first run waits until the second cancels it; its completion reports false while the
// second is still in flight, so the running flag stays up until the second one completes.
TEST_F(FilterDataTabTest, TheRunningFlagHoldsWhileAsynchronousRunsOverlap) {
    tab.RunOnlyLevel(3);
    std::mutex mutex;
    std::vector<std::pair<bool, int>> completions;  // (result, running flag at completion)
    const auto record = [&](bool finished) {
        std::lock_guard lock(mutex);
        completions.emplace_back(finished, tab.GetRunning().load());
    };
    tab.SetValue(kLevel, 1);
    ASSERT_TRUE(tab.RunAsync({}, record));
    EXPECT_EQ(tab.GetRunning().load(), 1);
    tab.SetValue(kLevel, 3);
    ASSERT_TRUE(tab.RunAsync({}, record));
    // The worker ends once both are handled.
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (completions.size() == 2) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(completions, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 0}}));
    EXPECT_EQ(tab.GetRunning().load(), 0);
    EXPECT_TRUE(TargetIs(4));
}

TEST(FilterDataTab, ARefusedAsynchronousRunLeavesTheFlagDown) {
    TestTab tab;
    tab.BuildParameterTable();  // no queue
    bool called = false;
    EXPECT_FALSE(tab.RunAsync({}, [&](bool) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(tab.GetRunning().load(), 0);
    EXPECT_FALSE(tab.RunSync({}));
}

TEST(FilterDataTab, PostWithoutAQueueCallsNoCallback) {
    TestTab tab;
    tab.BuildParameterTable();
    auto token = std::make_shared<int>(0);
    bool called = false;
    EXPECT_FALSE(tab.Post([token, &called](int32_t, int32_t) { called = true; },
                          [token, &called](bool) { called = true; }, false));
    EXPECT_FALSE(called);
    EXPECT_EQ(token.use_count(), 1);  // both callbacks were destroyed
}

TEST(FilterDataTab, InitDeviceReplacesTheKernelObject) {
    TestTab tab;
    ASSERT_TRUE(tab.InitDevice());
    qv::parallel::x_device* device = tab.GetDevice();
    EXPECT_EQ(device->GetDeviceType(), 3);
    ASSERT_TRUE(tab.InitDevice());
    EXPECT_EQ(tab.GetDevice(), device);
    ASSERT_NE(tab.GetKernel(), nullptr);
    EXPECT_EQ(tab.GetKernel()->GetKernelName(), "");
}

TEST(FilterDataTab, InitDeviceFailsWithoutKernels) {
    struct Tab : FilterDataTab {
        Tab() : FilterDataTab(nullptr) {}
        bool Run(const CValueList&, const CancelByte*, const ProgressCallback&) override {
            return false;
        }
        xImage* GetPreparedImage() override { return nullptr; }
        const qv::filter::processor::NoiseProfileBase* GetNoiseProfile() const override {
            return nullptr;
        }
        void SetNoiseProfile(std::unique_ptr<qv::filter::processor::NoiseProfileBase>) override {}
        std::vector<ParameterRange> GetParameterRanges() const override { return {}; }
        void BuildParameterTable() override {}
        bool InitPyramid() override { return false; }
    } tab;
    EXPECT_FALSE(tab.InitDevice());
    EXPECT_EQ(tab.GetDevice(), nullptr);
}

// An image that records whether its device was still there when it went.
class WatchedImage : public xImage {
public:
    WatchedImage(qv::parallel::x_device* device, bool* deviceWasAlive)
        : xImage(device), deviceWasAlive_(deviceWasAlive) {}
    ~WatchedImage() override { *deviceWasAlive_ = !gDeviceGone; }

private:
    bool* deviceWasAlive_;
};

// Regression: the tab deleted its device before the images made on it.
TEST(FilterDataTab, ImagesGoBeforeTheirDevice) {
    gDeviceGone = false;
    bool sourceSawDevice = false;
    bool targetSawDevice = false;
    {
        TestTab tab;
        ASSERT_TRUE(tab.InitDevice());
        tab.SetSource(std::make_shared<WatchedImage>(tab.GetDevice(), &sourceSawDevice));
        tab.SetTarget(std::make_shared<WatchedImage>(tab.GetDevice(), &targetSawDevice));
    }
    EXPECT_TRUE(gDeviceGone);
    EXPECT_TRUE(sourceSawDevice);
    EXPECT_TRUE(targetSawDevice);
}

TEST(ProcessorBase, AStageOwnsOnlyTheKernelObjectItMade) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    std::unique_ptr<qv::parallel::xKernel> given(device->CreateKernel(""));
    {
        KernelStage made(device.get(), nullptr, "", nullptr);
        EXPECT_TRUE(made.OwnsKernel());
        EXPECT_NE(made.GetKernel(), nullptr);
        KernelStage borrowed(device.get(), given.get(), "", nullptr);
        EXPECT_FALSE(borrowed.OwnsKernel());
        EXPECT_EQ(borrowed.GetKernel(), given.get());
        KernelStage bare(nullptr, nullptr, "", nullptr);
        EXPECT_FALSE(bare.OwnsKernel());
        EXPECT_EQ(bare.GetKernel(), nullptr);
    }
    // The borrowed kernel object survived its stage.
    EXPECT_TRUE(given->RunKernel(nullptr, true));
}

}  // namespace
