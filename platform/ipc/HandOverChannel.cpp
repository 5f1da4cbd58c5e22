/*
 * Carries a list of paths from a client to a server over a Unix domain socket, one message per
 * connection. The client connects, checks the peer's user, writes the encoded paths and waits for
 * an answer that repeats their count. The server's thread accepts a client, checks its user, reads
 * the message, answers and then calls the receiver. Reads and writes wait in WaitFor, which bounds
 * them by a deadline and also ends the server's reads once Stop has written to a pipe. Stop joins
 * the thread before the State they share is destroyed.
 */
#include "platform/ipc/HandOverChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::platform {

namespace {

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    // A copy would close the same descriptor number twice, the second time perhaps after it was
    // given out again.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(); }
    int get() const { return fd_; }
    // Closes the descriptor held so far and takes over fd; -1 leaves it empty. It must not be
    // given the descriptor it already holds, which would be closed and then kept.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// Appends the lowest byte first, whatever the machine's byte order: 258 (0x0102) becomes 2, 1, 0,
// 0.
void AppendInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Needs four readable bytes. AC 20 00 00 gives 0x20AC, and FF FF FF FF gives -1, so values with
// the top bit set reach the callers' range checks as negative numbers.
int32_t ReadInt32(const uint8_t* bytes) {
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string& text = path.native();
    // The text must leave one byte of sun_path for its terminating null, which the copy below
    // includes.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Waits until fd can be read or written (events), at most until the deadline; false on
// time-out, on an error, or when stopFd (when given) becomes readable.
bool WaitFor(int fd, short events, int stopFd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew in each round, so a poll interrupted by a signal goes on with the time
        // that is left instead of the full time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The stop descriptor goes first: once it is readable, the wait fails even if fd has data
        // too.
        if (ready <= 0 || (stopFd >= 0 && fds[1].revents != 0)) {
            return false;
        }
        // A hang-up or an error counts as ready, so that the caller's next recv or send reports
        // it.
        return (fds[0].revents & events) != 0 || (fds[0].revents & (POLLHUP | POLLERR)) != 0;
    }
}

// Reads exactly size bytes; each wait for more is limited by timeout.
bool ReadExact(int fd, int stopFd, uint8_t* bytes, size_t size, std::chrono::milliseconds timeout) {
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, stopFd, std::chrono::steady_clock::now() + timeout)) {
            return false;
        }
        const ssize_t got = recv(fd, bytes, size, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero means that the peer closed its side before all the bytes came.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size, std::chrono::milliseconds timeout) {
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT, -1, std::chrono::steady_clock::now() + timeout)) {
            return false;
        }
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which would end the
        // program by default. MSG_DONTWAIT keeps a send larger than the free buffer space from
        // blocking past the time-out; the rest goes out in later rounds.
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// One message from a connected client; false, with paths incomplete, when it is not whole
// and within the limits.
bool ReadMessage(int fd, int stopFd, const HandOverLimits& limits,
                 std::vector<std::u16string>& paths) {
    uint8_t word[4];
    if (!ReadExact(fd, stopFd, word, 4, limits.readTimeout)) {
        return false;
    }
    const int32_t count = ReadInt32(word);
    if (count < 0 || count > limits.maxPaths) {
        return false;
    }
    std::vector<uint8_t> text;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadExact(fd, stopFd, word, 4, limits.readTimeout)) {
            return false;
        }
        const int32_t length = ReadInt32(word);
        if (length < 0 || length > limits.maxPathLength) {
            return false;
        }
        // Two bytes per code unit, widened before doubling. A length of 0 makes ReadExact return
        // true without waiting and yields an empty path.
        text.resize(size_t(length) * 2);
        if (!ReadExact(fd, stopFd, text.data(), text.size(), limits.readTimeout)) {
            return false;
        }
        std::u16string path(static_cast<size_t>(length), u'\0');
        for (int32_t c = 0; c < length; ++c) {
            // The low byte comes first: AC 20 becomes U+20AC.
            path[c] = static_cast<char16_t>(text[size_t(c) * 2] | text[size_t(c) * 2 + 1] << 8);
        }
        paths.push_back(std::move(path));
    }
    return true;
}

}  // namespace

// Lengths count code units, so a character outside the basic plane counts as 2. The single path
// "ab" takes 4 + 4 + 4 = 12 bytes. No limits are applied here; the server refuses what exceeds its
// own.
std::vector<uint8_t> EncodeHandOverMessage(const std::vector<std::u16string>& paths) {
    std::vector<uint8_t> bytes;
    AppendInt32(bytes, static_cast<uint32_t>(paths.size()));
    for (const std::u16string& path : paths) {
        AppendInt32(bytes, static_cast<uint32_t>(path.size()));
        for (char16_t c : path) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return bytes;
}

// The kernel supplies the credentials, not the peer's message. A failed query answers false, so a
// peer that cannot be identified is treated as another user.
bool IsPeerUser(int socket, uid_t uid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == uid;
}

// Lives on the heap at a fixed address, since the thread keeps a plain pointer to it while
// ownership moves from Start into state_.
struct HandOverServer::State {
    Descriptor listener;
    Descriptor stopRead;
    Descriptor stopWrite;
    std::filesystem::path socketPath;
    std::thread thread;

    // The thread's loop. The receiver runs here too, so the next client and Stop both wait until
    // it returns; it must not call Stop, as a thread cannot join itself.
    void Serve(const Receiver& receiver, const HandOverLimits& limits) {
        for (;;) {
            pollfd fds[2] = {{listener.get(), POLLIN, 0}, {stopRead.get(), POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Looked at before the listener, so a client still queued when Stop is called is not
            // accepted.
            if (fds[1].revents != 0) {
                return;
            }
            // Belongs to this round of the loop: each continue below closes the connection, which
            // the client sees as an end without an answer.
            Descriptor client(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.get() < 0 || !IsPeerUser(client.get(), geteuid())) {
                continue;
            }
            std::vector<std::u16string> paths;
            if (!ReadMessage(client.get(), stopRead.get(), limits, paths)) {
                continue;
            }
            std::vector<uint8_t> answer;
            AppendInt32(answer, static_cast<uint32_t>(paths.size()));
            // The paths are taken only when the client learnt so; otherwise it opens them.
            if (WriteAll(client.get(), answer.data(), answer.size(), limits.readTimeout)) {
                // The client needs nothing more after the answer, so the connection is not kept
                // open while the receiver works.
                client.Reset();
                receiver(std::move(paths));
            }
        }
    }
};

HandOverServer::HandOverServer() = default;

// Destroying a std::thread that was not joined would terminate the program.
HandOverServer::~HandOverServer() {
    Stop();
}

bool HandOverServer::IsRunning() const {
    return state_ != nullptr;
}

bool HandOverServer::Start(const std::filesystem::path& socketPath, Receiver receiver,
                           const HandOverLimits& limits, std::string* error) {
    // Builds the text from errno, so the checks that make no failing system call set a fitting
    // value first.
    auto fail = [error](const std::string& what) {
        if (error) {
            *error = what + ": " + std::strerror(errno);
        }
        return false;
    };
    if (state_) {
        errno = EBUSY;
        return fail("The hand-over server runs already");
    }
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address)) {
        errno = ENAMETOOLONG;
        return fail("Cannot use the socket path " + socketPath.string());
    }
    auto state = std::make_unique<State>();
    state->socketPath = socketPath;
    state->listener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (state->listener.get() < 0) {
        return fail("Cannot make a socket");
    }
    struct stat status {};
    // lstat judges a symbolic link itself, not its target, so even a link to a socket is refused.
    if (lstat(socketPath.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode) || status.st_uid != geteuid()) {
            errno = EEXIST;
            return fail("Something else is at " + socketPath.string());
        }
        // bind fails on a name that exists, even when nobody listens there any more.
        unlink(socketPath.c_str());
    }
    if (bind(state->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
        0) {
        return fail("Cannot bind the socket " + socketPath.string());
    }
    // The folder already keeps others out; the socket's own mode says the same.
    if (chmod(socketPath.c_str(), 0600) != 0 || listen(state->listener.get(), 16) != 0) {
        // unlink may change errno, and the message should name the failure of chmod or listen.
        const int saved = errno;
        unlink(socketPath.c_str());
        errno = saved;
        return fail("Cannot listen on the socket " + socketPath.string());
    }
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        unlink(socketPath.c_str());
        return fail("Cannot make the stop channel");
    }
    state->stopRead.Reset(stop[0]);
    state->stopWrite.Reset(stop[1]);
    // The lambda holds its own receiver and limits, since the thread outlives the parameters of
    // Start.
    State* raw = state.get();
    state->thread = std::thread(
        [raw, receiver = std::move(receiver), limits] { raw->Serve(receiver, limits); });
    state_ = std::move(state);
    return true;
}

void HandOverServer::Stop() {
    if (!state_) {
        return;
    }
    const uint8_t signal = 1;
    // Only readability counts, not the byte's value. Nobody reads the byte, so the pipe stays
    // readable and both a read in progress and the loop's poll notice it.
    while (write(state_->stopWrite.get(), &signal, 1) < 0 && errno == EINTR) {
    }
    state_->thread.join();
    unlink(state_->socketPath.c_str());
    state_.reset();
}

namespace {

// Connects to the server at socketPath and checks that it runs as this user; when that fails,
// what a hand-over answers then.
std::optional<HandOverResult> Connect(const std::filesystem::path& socketPath,
                                      Descriptor& connection) {
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address)) {
        // Start refuses the same paths through MakeAddress, so no server can be listening there.
        return HandOverResult::NoServer;
    }
    connection.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) {
        return HandOverResult::Failed;
    }
    if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
        0) {
        // ENOENT means that there is no socket file, ECONNREFUSED that one is there but nobody
        // listens on it. Other errors, such as missing permission, say nothing about a server.
        return errno == ENOENT || errno == ECONNREFUSED ? HandOverResult::NoServer
                                                        : HandOverResult::Failed;
    }
    // Checked before anything is sent, so the paths do not go to another user's process.
    if (!IsPeerUser(connection.get(), geteuid())) {
        return HandOverResult::Failed;
    }
    return std::nullopt;
}

}  // namespace

bool IsHandOverServerListening(const std::filesystem::path& socketPath) {
    Descriptor connection;
    // An empty optional means connected, hence the negation.
    return !Connect(socketPath, connection);
}

HandOverResult SendHandOver(const std::filesystem::path& socketPath,
                            const std::vector<std::u16string>& paths,
                            std::chrono::milliseconds timeout) {
    Descriptor connection;
    if (const std::optional<HandOverResult> failed = Connect(socketPath, connection)) {
        return *failed;
    }
    const std::vector<uint8_t> message = EncodeHandOverMessage(paths);
    if (!WriteAll(connection.get(), message.data(), message.size(), timeout)) {
        return HandOverResult::Failed;
    }
    uint8_t answer[4];
    // A count other than the one sent is treated like no answer. An empty list is a valid message:
    // 0 is sent, 0 comes back and the result is Delivered.
    if (!ReadExact(connection.get(), -1, answer, 4, timeout) ||
        ReadInt32(answer) != static_cast<int32_t>(paths.size())) {
        return HandOverResult::Failed;
    }
    return HandOverResult::Delivered;
}

}  // namespace qv::platform
