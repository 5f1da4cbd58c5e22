/*
 * Sends one HTTP POST through libcurl and turns its end into a JsonPostResult. PostJsonRequest
 * refuses unusable targets, sets up an easy handle and passes it to Perform, which runs it in one
 * blocking call or, with an abandon test, in short steps. During the transfer libcurl calls three
 * callbacks that share one Reception on the caller's stack: they gather the body, note that a head
 * arrived and detect stalls. The transfer's code and that Reception then decide the outcome.
 */
#include "platform/http/JsonPost.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <memory>

namespace qv::platform {

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// CURLM and CURL are the same type to the compiler, so the multi handle has its own deleter.
struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often an exchange asks its abandon test while it waits for the network.
constexpr int kAbandonPollMs = 50;

using Clock = std::chrono::steady_clock;

// What the transfer callbacks collect and watch.
struct Reception {
    std::string body;
    // Counts bytes as delivered, including those cut after a NUL, so it can exceed the size of
    // body.
    size_t received = 0;
    size_t limit = 0;
    bool headArrived = false;
    std::chrono::milliseconds timeout{0};
    // Runs from the creation of the Reception, so the wait for the first byte counts towards the
    // time-out too.
    Clock::time_point lastProgress = Clock::now();
    curl_off_t lastSent = 0;
    curl_off_t lastReceived = 0;
    // Tells a time-out apart from the other reasons for which a transfer ends early.
    bool stalled = false;
};

size_t ReceiveBody(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    size_t length = size * count;
    reception->received += length;
    // Tested before the append, so body never grows past the limit. With a limit of 10, a reply of
    // exactly 10 bytes passes and an 11th byte fails it.
    if (reception->received > reception->limit)
        return 0;  // makes the transfer fail
    std::string_view piece(data, length);
    // Without a NUL, find gives npos and substr keeps the whole piece; "ab\0cd" keeps "ab".
    reception->body.append(piece.substr(0, piece.find('\0')));
    return length;
}

size_t ReceiveHeader(char*, size_t size, size_t count, void* context) {
    static_cast<Reception*>(context)->headArrived = true;
    // libcurl aborts the transfer unless the full length is returned.
    return size * count;
}

// Ends the transfer once no byte has moved either way for the time-out; libcurl calls
// this often while bytes flow and about once a second while they do not.
int WatchProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* reception = static_cast<Reception*>(context);
    Clock::time_point now = Clock::now();
    if (received != reception->lastReceived || sent != reception->lastSent) {
        reception->lastReceived = received;
        reception->lastSent = sent;
        reception->lastProgress = now;
        return 0;
    }
    // With a time-out of 300 ms and the last movement at 0 s, a call at 0.2 s lets the transfer go
    // on and the next one, at 1.2 s, ends it. A non-zero return makes libcurl abort.
    reception->stalled = now - reception->lastProgress >= reception->timeout;
    return reception->stalled ? 1 : 0;
}

// libcurl's global set-up is not thread-safe in every version, so it runs once.
bool CurlReady() {
    // A function-local static is initialised once even when threads arrive together. A failure is
    // remembered too, so later requests fail without another try.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string RequestUrl(const JsonPostRequest& request) {
    bool ipv6 = request.host.find(':') != std::string::npos && request.host.front() != '[';
    std::string host = ipv6 ? "[" + request.host + "]" : request.host;
    std::string path =
        request.path.empty() || request.path.front() != '/' ? "/" + request.path : request.path;
    return request.scheme + "://" + host + ":" + std::to_string(request.port) + path;
}

bool IsAcceptableTarget(const JsonPostRequest& request) {
    if (request.host.empty() || request.port < 1 || request.port > 65535)
        return false;
    // The scheme is compared exactly, so "HTTPS" in capitals is refused.
    return request.scheme == "https" || (request.scheme == "http" && IsLoopbackHost(request.host));
}

// Runs the transfer to its end, or until the request's abandon test answers true.
CURLcode Perform(CURL* curl, const JsonPostRequest& request) {
    if (!request.abandon)
        return curl_easy_perform(curl);
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Stands until libcurl reports the transfer as done, so an exchange without such a report
    // never counts as a success.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running > 0;) {
        // The abandon test comes first in each round, so a request already given up sends nothing.
        // The poll is skipped once nothing is running, and otherwise returns early on network
        // activity or after kAbandonPollMs, which bounds the time between two tests.
        if (request.abandon() || curl_multi_perform(multi.get(), &running) != CURLM_OK ||
            (running > 0 &&
             curl_multi_poll(multi.get(), nullptr, 0, kAbandonPollMs, nullptr) != CURLM_OK)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE)
                code = message->data.result;
        }
    }
    // The easy handle belongs to the caller and outlives the multi handle, so it is detached
    // before the multi handle is cleaned up on return.
    curl_multi_remove_handle(multi.get(), curl);
    return code;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    if (strcasecmp(host.c_str(), "localhost") == 0)
        return true;
    in_addr ipv4{};
    if (inet_pton(AF_INET, host.c_str(), &ipv4) == 1)
        return (ntohl(ipv4.s_addr) >> 24) == 127;
    std::string bare = host.size() > 2 && host.front() == '[' && host.back() == ']'
                           ? host.substr(1, host.size() - 2)
                           : host;
    in6_addr ipv6{};
    return inet_pton(AF_INET6, bare.c_str(), &ipv6) == 1 && IN6_IS_ADDR_LOOPBACK(&ipv6);
}

JsonPostResult PostJsonRequest(const JsonPostRequest& request) {
    // Starts as Failed with status 0, which is what every early return below reports.
    JsonPostResult result;
    if (!IsAcceptableTarget(request) || !CurlReady())
        return result;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return result;

    // "Expect:" stops the client from waiting for a go-ahead before sending the body.
    curl_slist* lines = nullptr;
    for (const char* line :
         {"Content-Type:application/json", "Accept:application/json", "Expect:"}) {
        curl_slist* extended = curl_slist_append(lines, line);
        // A failed append leaves the old list as it was, still to be freed here.
        if (extended == nullptr) {
            curl_slist_free_all(lines);
            return result;
        }
        lines = extended;
    }
    // libcurl keeps only a pointer to the list, so it has to live until the transfer has ended.
    std::unique_ptr<curl_slist, CurlDeleter> headers(lines);

    Reception reception;
    reception.limit = request.replyLimit;
    reception.timeout = request.timeout;
    std::string url = RequestUrl(request);
    CURL* c = curl.get();
    // The chain stops at the first option that is refused, so no transfer starts with certificate
    // checks or limits missing. The body is not copied, so the request must outlive the transfer;
    // its size is given explicitly because it may be empty or contain NULs. CAPATH is cleared
    // along with setting CAINFO, so that the system's certificate folder is not trusted as well.
    // An empty proxy string overrides the proxy variables of the environment.
    bool configured =
        curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_POST, 1L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.timeout.count())) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, WatchProgress) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &reception) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ReceiveBody) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &reception) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReceiveHeader) == CURLE_OK &&
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &reception) == CURLE_OK &&
        (request.trustedCertificates.empty() ||
         (curl_easy_setopt(c, CURLOPT_CAINFO, request.trustedCertificates.c_str()) == CURLE_OK &&
          curl_easy_setopt(c, CURLOPT_CAPATH, nullptr) == CURLE_OK)) &&
#if LIBCURL_VERSION_NUM >= 0x075700
        // An abandoned request must not wait for a name look-up that hangs.
        curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK &&
#endif
        (!IsLoopbackHost(request.host) || curl_easy_setopt(c, CURLOPT_PROXY, "") == CURLE_OK);
    if (!configured)
        return result;

    CURLcode code = Perform(c, request);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Filled in for failures too: a reply that breaks off after its head still reports that head's
    // status.
    result.httpStatus = static_cast<int32_t>(status);
    if (code == CURLE_OK) {
        // Only a complete transfer hands over the body; a partial one is dropped with the
        // Reception.
        result.outcome = JsonPostOutcome::Replied;
        result.reply = std::move(reception.body);
    } else if (reception.stalled && reception.headArrived) {
        result.outcome = JsonPostOutcome::ReplyTimedOut;
    }
    return result;
}

}  // namespace qv::platform
