// The hand-over channel: the message's bytes, the peer credential check, delivery with its
// answer, and the messages and peers the server refuses without stopping for the next client.

#include "platform/ipc/HandOverChannel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::EncodeHandOverMessage;
using qv::platform::HandOverLimits;
using qv::platform::HandOverResult;
using qv::platform::HandOverServer;
using qv::platform::IsHandOverServerListening;
using qv::platform::IsPeerUser;
using qv::platform::SendHandOver;
using qv::testing::TempFolder;
using namespace std::chrono_literals;

// What the server handed on, waited for with a bound.
class Inbox {
public:
    // The function keeps a pointer to this Inbox and is called on the server's thread, so the
    // Inbox must outlive the server and the mutex guards the list.
    HandOverServer::Receiver Receiver() {
        return [this](std::vector<std::u16string> paths) {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(paths));
            changed_.notify_all();
        };
    }
    // The condition is also checked before the first wait, so messages that came earlier count.
    // The limit of 5 s turns a lost message into a failed test instead of a hang.
    bool WaitForMessages(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return messages_.size() >= count; });
    }
    // Returns a copy made under the lock, which the test can examine while the server's thread
    // adds more.
    std::vector<std::vector<std::u16string>> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::u16string>> messages_;
};

// Keeps a connection that failed apart from a message that was refused, so a test cannot take the
// one for the other.
enum class RawResult { NoConnection, NoAnswer, Answered };

// Sends raw bytes as a client and reports whether an answer came before the server closed.
RawResult SendRaw(const fs::path& socketPath, const std::vector<uint8_t>& bytes,
                  bool closeWriting) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return RawResult::NoConnection;
    }
    if (!bytes.empty()) {
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Ends only the sending direction: the server sees the end of the message at once instead of
    // waiting for its read time-out, and an answer can still come back.
    if (closeWriting) {
        shutdown(fd, SHUT_WR);
    }
    uint8_t answer[4];
    // Waits for all four bytes of the answer. A close gives fewer, and a reset, possible when the
    // server closes with bytes unread, gives -1; both count as no answer.
    const ssize_t got = recv(fd, answer, sizeof(answer), MSG_WAITALL);
    close(fd);
    return got == 4 ? RawResult::Answered : RawResult::NoAnswer;
}

// Builds the bytes independently of the code under test and allows negative values: -2 becomes FE
// FF FF FF.
std::vector<uint8_t> Int32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

TEST(HandOverMessage, IsCountThenLengthAndLittleEndianUnitsPerPath) {
    // 2 paths: "a" (1 unit) and "b" + U+20AC (2 units), all integers little-endian.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 1, 0,   0, 0,    'a',
                                           0, 2, 0, 0, 0, 'b', 0, 0xAC, 0x20};
    // 18 bytes: 4 for the count, 4 + 2 for the first path and 4 + 4 for the second.
    EXPECT_EQ(EncodeHandOverMessage({u"a", u"b\u20AC"}), expected);
    EXPECT_EQ(EncodeHandOverMessage({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(HandOverPeer, CredentialCheckComparesThePeersUser) {
    int pair[2];
    // This process holds both ends, so each end's peer is its own user.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(IsPeerUser(pair[0], geteuid()));
    EXPECT_TRUE(IsPeerUser(pair[1], geteuid()));
    EXPECT_FALSE(IsPeerUser(pair[0], geteuid() + 1));
    close(pair[0]);
    close(pair[1]);
    // Not a socket at all.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The credentials cannot be queried on a pipe, which must read as a refusal.
    EXPECT_FALSE(IsPeerUser(pipeEnds[0], geteuid()));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

class HandOverServerTest : public ::testing::Test {
protected:
    void StartServer(HandOverLimits limits = {}) {
        std::string error;
        ASSERT_TRUE(server.Start(socketPath, inbox.Receiver(), limits, &error)) << error;
    }

    // The order of the members matters. socketPath is built from folder, and destruction runs
    // backwards: the server stops its thread first, then the inbox that thread writes to goes, and
    // the folder goes last.
    TempFolder folder;
    fs::path socketPath = folder.path() / "test.sock";
    Inbox inbox;
    HandOverServer server;
};

TEST_F(HandOverServerTest, DeliversPathsAfterAnsweringAndRemovesItsSocketOnStop) {
    StartServer();
    struct stat status {};
    ASSERT_EQ(lstat(socketPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Covers plain ASCII, letters beyond it with a space, and an empty path, which travels as a
    // length of 0 without text.
    const std::vector<std::u16string> paths = {u"/photos/a.jpg", u"/fotos/\u00e9t\u00e9 b.tif",
                                               u""};
    EXPECT_EQ(SendHandOver(socketPath, paths, 2s), HandOverResult::Delivered);
    EXPECT_EQ(SendHandOver(socketPath, {u"/c.jpg"}, 2s), HandOverResult::Delivered);
    // Delivered only says that the answer came; the receiver runs after it, so the messages must
    // be waited for.
    ASSERT_TRUE(inbox.WaitForMessages(2));
    EXPECT_EQ(inbox.Messages()[0], paths);
    EXPECT_EQ(inbox.Messages()[1], std::vector<std::u16string>{u"/c.jpg"});

    server.Stop();
    // symlink_status looks at the name itself, so even a dangling link left there would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
    EXPECT_EQ(SendHandOver(socketPath, paths, 1s), HandOverResult::NoServer);
}

TEST_F(HandOverServerTest, ASocketLeftByAnEndedProgramIsNoServerAndIsReplaced) {
    // A socket file nobody listens on, as a killed program leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // Binding makes the file and closing the descriptor does not remove it; without listen, a
    // connection to it is refused.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_EQ(SendHandOver(socketPath, {u"x"}, 1s), HandOverResult::NoServer);
    StartServer();
    EXPECT_EQ(SendHandOver(socketPath, {u"x"}, 2s), HandOverResult::Delivered);
}

// The probe of a start that never hands over (a list file's) finds a listening server, and
// the server, which drops the probe, serves the next client; a left socket is no server.
TEST_F(HandOverServerTest, ListeningIsFoundWithoutAMessageAndTheNextClientIsServed) {
    EXPECT_FALSE(IsHandOverServerListening(socketPath));
    StartServer();
    // Each probe closes without sending a count, so the server's read fails and it goes on to the
    // next client.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsHandOverServerListening(socketPath));
    }
    EXPECT_EQ(SendHandOver(socketPath, {u"/a.jpg"}, 2s), HandOverResult::Delivered);
    ASSERT_TRUE(inbox.WaitForMessages(1));
    // The probes were queued before the real message and clients are served in turn, so a probe
    // handed on as a message would have been counted here.
    EXPECT_EQ(inbox.Messages().size(), 1u);
    server.Stop();
    EXPECT_FALSE(IsHandOverServerListening(socketPath));
}

TEST_F(HandOverServerTest, RefusesToReplaceSomethingThatIsNoSocket) {
    { std::ofstream(socketPath.string()) << "keep"; }
    std::string error;
    // A regular file fails the socket check, so Start must give up before it removes anything.
    EXPECT_FALSE(server.Start(socketPath, inbox.Receiver(), {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_regular_file(socketPath));
}

TEST_F(HandOverServerTest, DropsMalformedMessagesUnansweredAndServesTheNextClient) {
    // Small limits let a few bytes reach and exceed them, and the short time-out keeps the stalled
    // client below from slowing the test.
    HandOverLimits limits;
    limits.maxPaths = 3;
    limits.maxPathLength = 4;
    limits.readTimeout = 200ms;
    StartServer(limits);
    const std::vector<uint8_t> pathAb = Concat({Int32(2), {'a', 0, 'b', 0}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cases above a limit carry all the data they announce, so the limit alone can be the
    // reason for the refusal; the cut ones stay within the limits and merely end early.
    const std::vector<Case> cases = {
        {"negative count", Int32(-1)},
        {"count above the limit (4 > 3)", Concat({Int32(4), pathAb, pathAb, pathAb, pathAb})},
        {"negative length", Concat({Int32(1), Int32(-2)})},
        {"length above the limit (5 > 4)",
         Concat({Int32(1), Int32(5), {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0}})},
        {"second path missing", Concat({Int32(2), pathAb})},
        {"text cut in a code unit", Concat({Int32(1), Int32(2), {'a', 0, 'b'}})},
        {"count cut short", {1, 0}},
        {"nothing sent", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendRaw(socketPath, c.bytes, true), RawResult::NoAnswer) << c.what;
    }
    // A client that sends half a message and then stalls is dropped after the read time-out.
    EXPECT_EQ(SendRaw(socketPath, Concat({Int32(1), Int32(2)}), false), RawResult::NoAnswer);
    // The limits themselves are allowed, and the server still serves.
    const std::vector<uint8_t> atLimits =
        Concat({Int32(3), pathAb, pathAb, Int32(4), {'a', 0, 'b', 0, 'c', 0, 'd', 0}});
    // Three paths, the longest of four units, match maxPaths and maxPathLength exactly.
    EXPECT_EQ(SendRaw(socketPath, atLimits, true), RawResult::Answered);
    ASSERT_TRUE(inbox.WaitForMessages(1));
    const auto messages = inbox.Messages();
    // Exactly one message shows that nothing from the refused clients reached the receiver, not
    // even their complete paths.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (std::vector<std::u16string>{u"ab", u"ab", u"abcd"}));
}

TEST_F(HandOverServerTest, StopEndsTheServerWhileAClientStalls) {
    StartServer();  // read time-out 10 s
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A count of one path with nothing after it leaves the server waiting for the path's length.
    const std::vector<uint8_t> half = Int32(1);
    ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), 4);
    // Gives the server time to accept the client and enter that read, so that Stop has to
    // interrupt it.
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    server.Stop();
    // Well under the read time-out of 10 s, so Stop cannot pass by simply waiting for the stalled
    // read to expire.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    close(fd);
    EXPECT_TRUE(inbox.Messages().empty());
}

// A peer of another user is closed unread, even where the file modes would let it connect.
TEST_F(HandOverServerTest, RefusesAPeerOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs the superuser to run a client under a second user id";
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    StartServer();
    // Connecting needs write permission on the socket file. This comes after StartServer because
    // Start sets the mode to 0600.
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, since after setuid the process no longer has the right to
        // change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
        // A raw client, since our own client would not talk to a server of another user.
        const RawResult result = SendRaw(socketPath, EncodeHandOverMessage({u"/etc/shadow"}), true);
        // 0 means closed without an answer, 1 answered, 2 not connected, in which case the peer
        // check was not reached, and 3 above that the ids could not be changed. _exit ends the
        // child here, so it does not return into the test and run the fixture's clean-up on the
        // parent's socket.
        _exit(result == RawResult::NoAnswer ? 0 : result == RawResult::NoConnection ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The same user is still served, and the other user's paths never arrived.
    EXPECT_EQ(SendHandOver(socketPath, {u"/ok.jpg"}, 2s), HandOverResult::Delivered);
    ASSERT_TRUE(inbox.WaitForMessages(1));
    EXPECT_EQ(inbox.Messages().size(), 1u);
    EXPECT_EQ(inbox.Messages()[0], std::vector<std::u16string>{u"/ok.jpg"});
}

}  // namespace
