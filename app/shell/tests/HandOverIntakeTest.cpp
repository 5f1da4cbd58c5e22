// The running program's intake of handed-over paths: what a later start was told it delivered
// is among the open images once the intake has stopped, and nothing else is.

#include "app/shell/HandOverIntake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

using namespace std::chrono_literals;
using qv::platform::HandOverResult;

// Starts keep handing over paths while the program stops taking them: every path a start was
// told it delivered is open when Stop returns, each once, and no other path is.
TEST(HandOverIntake, EveryPathDeliveredBeforeTheStopIsOpenWhenItReturns) {
    qv::testing::ScopedUserFolders folders;
    const std::filesystem::path socket = folders.root() / "intake.sock";
    CStandaloneImageList images;
    HandOverIntake intake(images);
    std::atomic<int> notices{0};
    intake.SetListener([&] { ++notices; });
    ASSERT_TRUE(intake.Start(socket));

    std::set<std::u16string> delivered;
    std::atomic<int> sent{0};
    std::thread starts([&] {
        for (int i = 0; i < 400; ++i) {
            // A path open already (/photos/0.jpg) comes again with every message.
            const std::u16string path = AnsiToWide("/photos/" + std::to_string(i) + ".jpg");
            const HandOverResult result =
                qv::platform::SendHandOver(socket, {path, u"/photos/0.jpg"}, 10s);
            // Otherwise the start opens its paths itself: no server, or a message cut by the
            // stop and left unanswered.
            if (result == HandOverResult::Delivered) {
                delivered.insert(path);
            }
            ++sent;
        }
    });
    while (sent < 20) {
        std::this_thread::sleep_for(1ms);
    }
    intake.Stop();
    const size_t openAtStop = images.Size();
    starts.join();

    EXPECT_FALSE(intake.IsTaking());
    EXPECT_EQ(images.Size(), openAtStop);  // nothing came after the stop
    std::set<std::u16string> open;
    for (size_t i = 0; i < images.Size(); ++i) {
        EXPECT_TRUE(open.insert(images.At(i)->GetFilePath()).second) << i;
    }
    EXPECT_EQ(open, delivered);
    EXPECT_GE(delivered.size(), 20u);
    EXPECT_EQ(notices, static_cast<int>(delivered.size()));
}

}  // namespace
