#pragma once
// Test fixture part: an HTTP server on a loopback port that answers one connection with
// a script. It reads the request (its head and a Content-Length body, or whatever the
// client sends before falling silent for 100 ms), then sends the reply parts in order
// with a pause between them, so that each part reaches the client as its own piece.
// Then it closes the connection, or with holdOpen keeps it open and silent until the
// client gives up, which is how a stalled server looks.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/tests/LoopbackListener.h"

namespace qv::testing {

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::vector<std::string> parts, bool holdOpen = false)
        : parts_(std::move(parts)), holdOpen_(holdOpen) {
        listener_ = ListenOnLoopback(1, port_);
        thread_ = std::thread([this] { Serve(); });
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }

    int port() const { return port_; }

    // The request as received; waits until the connection has been served.
    const std::string& request() {
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    // Waits for the descriptor to become readable; false on time-out or when stopping.
    bool Readable(int fd, int milliseconds) {
        pollfd entry{fd, POLLIN, 0};
        return !stop_ && poll(&entry, 1, milliseconds) > 0;
    }

    bool RequestComplete() const {
        size_t headEnd = request_.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return false;
        size_t field = request_.find("Content-Length: ");
        size_t bodyLength = field < headEnd ? std::stoul(request_.substr(field + 16)) : 0;
        return request_.size() >= headEnd + 4 + bodyLength;
    }

    void ReadRequest(int connection) {
        char buffer[4096];
        while (!stop_ && !RequestComplete()) {
            if (!Readable(connection, 100)) {
                if (request_.empty())
                    continue;
                return;  // the client fell silent mid-request (a TLS hello, say)
            }
            ssize_t count = recv(connection, buffer, sizeof(buffer), 0);
            if (count <= 0)
                return;
            request_.append(buffer, static_cast<size_t>(count));
        }
    }

    void Serve() {
        while (!stop_ && !Readable(listener_, 100)) {
        }
        if (stop_)
            return;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        ReadRequest(connection);
        for (const auto& part : parts_) {
            send(connection, part.data(), part.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        char ignored[256];
        while (holdOpen_ && !stop_) {
            if (Readable(connection, 100) && recv(connection, ignored, sizeof(ignored), 0) <= 0)
                break;  // the client closed the connection
        }
        close(connection);
    }

    std::vector<std::string> parts_;
    bool holdOpen_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::string request_;
    std::thread thread_;
};

}  // namespace qv::testing
