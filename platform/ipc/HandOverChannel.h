#pragma once
// The channel over which a later start of a program hands its image paths to the running
// one: a Unix domain stream socket (mode 0600, in the instance folder, which only the user
// may enter).
//
// Message, client to server, all integers 32-bit little-endian: the path count, then per
// path its length in UTF-16 code units and its UTF-16 little-endian code units without
// terminator. The server answers a complete message with its path count (same form) and only
// then hands the paths on; a client that gets no such answer knows its paths were not taken.
//
// Rules the server keeps, since anything may connect to a socket it listens on:
// - only a peer of the server's own user (SO_PEERCRED) is read; others are closed at once;
// - the count and each length are checked against the limits before memory is claimed;
// - every read waits at most the read time-out, so a stalled client cannot block the next;
// - a message that is cut short, too long or malformed is dropped whole, unanswered.
// Errors are answers (false, a result); nothing here throws or prints.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

struct HandOverLimits {
    int32_t maxPaths = 4096;
    int32_t maxPathLength = 32767;  // UTF-16 code units, the longest path Windows allows
    std::chrono::milliseconds readTimeout{10000};
};

// The message bytes of the paths.
std::vector<uint8_t> EncodeHandOverMessage(const std::vector<std::u16string>& paths);

// Whether the peer of a connected Unix domain socket runs as the user uid.
bool IsPeerUser(int socket, uid_t uid);

class HandOverServer {
public:
    // Called on the server's thread with the paths of each complete message, after the answer.
    using Receiver = std::function<void(std::vector<std::u16string> paths)>;

    HandOverServer();
    ~HandOverServer();  // Stop
    HandOverServer(const HandOverServer&) = delete;
    HandOverServer& operator=(const HandOverServer&) = delete;

    // Listens at socketPath and serves clients one at a time on a thread of its own until
    // Stop. A socket left at the path by a program that ended is replaced (the caller holds
    // the instance lock, so no live server owns it). True once listening; false, with the
    // reason in error when given, when the socket cannot be made.
    bool Start(const std::filesystem::path& socketPath, Receiver receiver,
               const HandOverLimits& limits = {}, std::string* error = nullptr);
    // Ends the thread (a client being read is dropped) and removes the socket. Nothing when
    // not started.
    void Stop();
    bool IsRunning() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

enum class HandOverResult {
    Delivered,  // the server answered: it took the paths
    NoServer,   // nothing listens at the path
    Failed,     // a connection, but no answer (refused, timed out, cut)
};

// Whether a server of this user listens at socketPath: a connection is made and closed at
// once, which the server drops as a message cut short.
bool IsHandOverServerListening(const std::filesystem::path& socketPath);

// Connects to the server at socketPath (which must run as this user), sends the paths and
// waits at most timeout for each write and for the answer.
HandOverResult SendHandOver(const std::filesystem::path& socketPath,
                            const std::vector<std::u16string>& paths,
                            std::chrono::milliseconds timeout);

}  // namespace qv::platform
