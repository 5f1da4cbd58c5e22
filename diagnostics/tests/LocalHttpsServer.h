#pragma once
// Test fixture part: an HTTPS server on a loopback port, with the tests' own self-signed
// certificate (tests/data, made for these tests only; the clients trust it by naming the
// file). It serves one connection after another: reads each request's head and its
// Content-Length body, records the body, and sends the answer that the script gives for it,
// then closes the connection; or, when the script says stall, keeps the connection open and
// silent until the client gives up, which is how a stalled server looks.

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/tests/LoopbackListener.h"

namespace qv::testing {

class LocalHttpsServer {
public:
    struct Answer {
        std::string response;  // the whole HTTP response
        bool stall = false;
    };
    using Script = std::function<Answer(const std::string& body)>;

    static Answer Reply(int status, const std::string& body) {
        return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                false};
    }

    explicit LocalHttpsServer(Script script) : script_(std::move(script)) {
        context_ = SSL_CTX_new(TLS_server_method());
        if (context_ == nullptr ||
            SSL_CTX_use_certificate_chain_file(context_, QV_TEST_CERTIFICATE) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, QV_TEST_KEY, SSL_FILETYPE_PEM) != 1)
            return;
        listener_ = ListenOnLoopback(8, port_);
        thread_ = std::thread([this] { Serve(); });
    }
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;
    ~LocalHttpsServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
        SSL_CTX_free(context_);
    }

    int port() const { return port_; }
    static std::string certificate() { return QV_TEST_CERTIFICATE; }

    // The bodies of the requests received so far, in order.
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    bool Readable(int fd, int milliseconds) {
        pollfd entry{fd, POLLIN, 0};
        return !stop_ && poll(&entry, 1, milliseconds) > 0;
    }

    static bool Complete(const std::string& request, std::string& body) {
        size_t headEnd = request.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return false;
        size_t field = request.find("Content-Length: ");
        size_t length = field < headEnd ? std::stoul(request.substr(field + 16)) : 0;
        if (request.size() < headEnd + 4 + length)
            return false;
        body = request.substr(headEnd + 4, length);
        return true;
    }

    // Reads one request; false when the client went away or the server stops.
    bool ReadRequest(SSL* ssl, int connection, std::string& body) {
        std::string request;
        char buffer[4096];
        while (!Complete(request, body)) {
            if (SSL_pending(ssl) == 0 && !Readable(connection, 100)) {
                if (stop_)
                    return false;
                continue;
            }
            int count = SSL_read(ssl, buffer, sizeof(buffer));
            if (count <= 0)
                return false;
            request.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }

    void ServeConnection(int connection) {
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, connection);
        std::string body;
        if (SSL_accept(ssl) == 1 && ReadRequest(ssl, connection, body)) {
            {
                std::lock_guard lock(mutex_);
                bodies_.push_back(body);
            }
            Answer answer = script_(body);
            if (answer.stall) {
                char ignored[256];
                while (!stop_) {
                    if (Readable(connection, 100) &&
                        recv(connection, ignored, sizeof(ignored), 0) <= 0)
                        break;  // the client closed the connection
                }
            } else {
                SSL_write(ssl, answer.response.data(), static_cast<int>(answer.response.size()));
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        close(connection);
    }

    void Serve() {
        while (!stop_) {
            if (!Readable(listener_, 50))
                continue;
            int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                ServeConnection(connection);
        }
    }

    Script script_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::thread thread_;
};

}  // namespace qv::testing
