#pragma once
// One JSON text sent to a web service with an HTTP POST (user agent "SEND INFO", JSON
// content and accept headers), returning the reply text and a status. The call blocks
// the calling thread (run it off the UI thread), keeps no shared state and never raises.
//
// The exchange is HTTPS with the server's certificate verified; the scheme, port and
// time-out are the caller's settings, and plain "http" is accepted only for a loopback
// host. A reply counts only when its HTTP status is 2xx: an error page is a failure, so
// a caller that deletes what it sent on success never deletes it on an error page.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct PostReply {
    std::string text;    // the reply body; empty unless status is 0
    int32_t status = 0;  // 0, kPostFailed or kPostTimedOut
};

// Any failure of the exchange, an HTTP status other than 2xx, or a reply over 1 MiB.
inline constexpr int32_t kPostFailed = 4000;
// The reply's head arrived but its body stalled past the time-out.
inline constexpr int32_t kPostTimedOut = 4016;

struct PostSettings {
    std::string scheme = "https";
    int32_t port = 443;
    // Connecting, and each wait for the next bytes while sending or reading, fails after
    // this long.
    std::chrono::milliseconds timeout{10000};
    // A PEM file of the authorities trusted instead of the system's; empty: the system's.
    std::string trustedCertificates;
    // Asked about every 50 ms while the exchange runs; true gives it up (kPostFailed).
    std::function<bool()> abandon;
};

// host: the server's name or address (no scheme, no port); path: the request's object
// name; body: the JSON text. All three are narrow texts taken up to their first NUL.
PostReply PostJson(const std::string& host, const std::string& path, const std::string& body,
                   const PostSettings& settings = {});
