#pragma once
// One JSON text sent with an HTTP POST, and the reply read back. The call is synchronous
// and blocks the calling thread; it keeps no shared state, so calls on different threads
// are independent. Failures are reported only through the result.
//
// The exchange is HTTPS with the server's certificate and name verified against the
// system's trusted authorities. Plain HTTP is allowed only to a loopback address
// (localhost, 127.0.0.0/8, ::1), where nothing leaves the machine; local test servers
// use it. No proxy is used for loopback addresses; otherwise the environment's proxy
// settings apply. Redirects are not followed.
//
// A request may be abandoned: the caller's abandon test is asked about every 50 ms while
// the exchange runs, and once it answers true the exchange ends at once as Failed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qv::platform {

struct JsonPostRequest {
    std::string scheme = "https";  // "https", or "http" for loopback hosts only
    std::string host;              // a name or an address, without scheme or port
    int32_t port = 443;            // 1..65535
    std::string path;              // the request's object name, e.g. "/upload"
    std::string body;              // the JSON text, sent unchanged
    std::string userAgent;
    // Connecting, and every wait for the next bytes while sending or receiving, fails
    // after this long. Stalls are noticed within about a second after it has passed.
    std::chrono::milliseconds timeout{10000};
    // A reply body longer than this is a failure, not a truncated reply.
    size_t replyLimit = 1 << 20;
    // A PEM file of the authorities trusted instead of the system's; empty: the system's.
    std::string trustedCertificates;
    // True once the exchange should be given up; none: it never is.
    std::function<bool()> abandon;
};

enum class JsonPostOutcome {
    Replied,        // a reply arrived in full; its HTTP status is in httpStatus
    Failed,         // the request could not be made or sent, or no reply came
    ReplyTimedOut,  // the reply's head arrived but its body stalled past the time-out
};

struct JsonPostResult {
    JsonPostOutcome outcome = JsonPostOutcome::Failed;
    int32_t httpStatus = 0;  // 0 when no reply head arrived
    // The reply body as received, each delivered piece cut at its first NUL (the reply
    // is text, and a NUL ends a text).
    std::string reply;
};

JsonPostResult PostJsonRequest(const JsonPostRequest& request);

// Whether the host names the loopback interface: "localhost" (any case), an IPv4
// address in 127.0.0.0/8, or ::1 (with or without brackets).
bool IsLoopbackHost(const std::string& host);

}  // namespace qv::platform
