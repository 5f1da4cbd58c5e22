/*
 * Runs PostJsonRequest against a scripted server on a loopback port and checks the outcome, status
 * and reply, and in some tests the request's raw bytes. Each LocalHttpServer serves one
 * connection, so every exchange needs its own. It sends its parts with pauses between them, which
 * lets tests control the pieces the client receives. With holdOpen it falls silent after the last
 * part, which is how the time-outs are provoked. The remaining tests need no server, because their
 * targets are refused before a connection is made.
 */
#include "platform/http/JsonPost.h"

#include "platform/http/tests/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::platform;
using qv::testing::LocalHttpServer;

JsonPostRequest LocalRequest(const LocalHttpServer& server, std::string body = "{\"a\":1}") {
    JsonPostRequest request;
    request.scheme = "http";
    request.host = "127.0.0.1";
    request.port = server.port();
    request.path = "/api/send";
    request.body = std::move(body);
    request.userAgent = "SEND INFO";
    // Short, so that the tests of stalled servers end soon, yet longer than the server's 50 ms
    // pauses between parts.
    request.timeout = std::chrono::milliseconds(300);
    return request;
}

// Each chunk that follows this head is its size in hexadecimal, a line end, the data and a line
// end; a chunk of size 0 ends the reply.
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(JsonPost, SendsThePostWithItsHeadersAndBody) {
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n{ok}"});
    JsonPostResult result = PostJsonRequest(LocalRequest(server, "{\"log\":\"x\"}"));
    EXPECT_EQ(result.outcome, JsonPostOutcome::Replied);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.reply, "{ok}");
    // Waits for the server's thread to finish, so the text is complete and no longer being
    // written.
    const std::string& request = server.request();
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(request.rfind("POST /api/send HTTP/1.1\r\n", 0), 0u) << request;
    // The header lines go out exactly as they were given to libcurl, hence no blank after the
    // colon in two of them. The body {"log":"x"} is 11 bytes long.
    for (const char* line :
         {"\r\nUser-Agent: SEND INFO\r\n", "\r\nContent-Type:application/json\r\n",
          "\r\nAccept:application/json\r\n", "\r\nContent-Length: 11\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line;
    EXPECT_EQ(request.substr(request.size() - 11), "{\"log\":\"x\"}");
}

TEST(JsonPost, EmptyBodyIsSentWithLengthZero) {
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
    EXPECT_EQ(PostJsonRequest(LocalRequest(server, "")).outcome, JsonPostOutcome::Replied);
    EXPECT_NE(server.request().find("\r\nContent-Length: 0\r\n"), std::string::npos);
}

TEST(JsonPost, ChunkedReplyIsReturnedWholeAndInOrder) {
    // The chunks hold 5 and 7 bytes and arrive as separate pieces, so the reply has to be joined
    // from several callback calls.
    LocalHttpServer server({kChunkedHead, "5\r\nfirst\r\n", "7\r\n-second\r\n", "0\r\n\r\n"});
    JsonPostResult result = PostJsonRequest(LocalRequest(server));
    EXPECT_EQ(result.outcome, JsonPostOutcome::Replied);
    EXPECT_EQ(result.reply, "first-second");
}

TEST(JsonPost, NulCutsItsPieceButNotTheNextOne) {
    // The explicit length 12 (3 for the size line, 7 of data, 2 for the line end) keeps the NUL,
    // at which a plain C string would end. The first piece is cut to "ab" and the second adds
    // "ghi".
    LocalHttpServer server(
        {kChunkedHead, std::string("7\r\nab\0cdef\r\n", 12), "3\r\nghi\r\n", "0\r\n\r\n"});
    JsonPostResult result = PostJsonRequest(LocalRequest(server));
    EXPECT_EQ(result.outcome, JsonPostOutcome::Replied);
    EXPECT_EQ(result.reply, "abghi");
}

TEST(JsonPost, ErrorStatusIsReportedWithItsBody) {
    LocalHttpServer server({"HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy"});
    JsonPostResult result = PostJsonRequest(LocalRequest(server));
    EXPECT_EQ(result.outcome, JsonPostOutcome::Replied);
    EXPECT_EQ(result.httpStatus, 503);
    EXPECT_EQ(result.reply, "busy");
}

TEST(JsonPost, ServerThatNeverAnswersFailsAfterTheTimeOut) {
    // The server takes the request but sends nothing. No head arrives, so the stall counts as
    // Failed and not as ReplyTimedOut.
    LocalHttpServer server({}, /*holdOpen=*/true);
    JsonPostResult result = PostJsonRequest(LocalRequest(server));
    EXPECT_EQ(result.outcome, JsonPostOutcome::Failed);
    EXPECT_EQ(result.httpStatus, 0);
}

TEST(JsonPost, BodyThatStallsTimesOutAsAReplyTimeOut) {
    // The head promises 100 bytes and only 7 come, so the transfer stalls after its head.
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"},
                           /*holdOpen=*/true);
    JsonPostResult result = PostJsonRequest(LocalRequest(server));
    EXPECT_EQ(result.outcome, JsonPostOutcome::ReplyTimedOut);
    // The 7 bytes that did arrive are not passed on.
    EXPECT_EQ(result.reply, "");
}

// A request with an abandon test runs its exchange in steps; replies and time-outs come as
// without one, and once the test answers true the exchange ends long before its time-out.
TEST(JsonPost, AbandonTestEndsTheExchangeButChangesNothingElse) {
    auto never = [] { return false; };
    {
        LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n{ok}"});
        JsonPostRequest request = LocalRequest(server);
        request.abandon = never;
        JsonPostResult result = PostJsonRequest(request);
        EXPECT_EQ(result.outcome, JsonPostOutcome::Replied);
        EXPECT_EQ(result.reply, "{ok}");
    }
    {
        LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"},
                               /*holdOpen=*/true);
        JsonPostRequest request = LocalRequest(server);
        // A stall must still be noticed when the transfer is run in steps, where the same progress
        // callback ends it.
        request.abandon = never;
        EXPECT_EQ(PostJsonRequest(request).outcome, JsonPostOutcome::ReplyTimedOut);
    }
    LocalHttpServer server({}, /*holdOpen=*/true);
    JsonPostRequest request = LocalRequest(server);
    // Far above the 30 s allowed below, so only the abandon test, true after 200 ms, can end the
    // exchange in time.
    request.timeout = std::chrono::milliseconds(60000);
    const auto start = std::chrono::steady_clock::now();
    request.abandon = [start] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    };
    JsonPostResult result = PostJsonRequest(request);
    EXPECT_EQ(result.outcome, JsonPostOutcome::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(JsonPost, ReplyOverTheLimitFails) {
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789a"});
    JsonPostRequest request = LocalRequest(server);
    // One byte less than the reply's 11, so the last byte breaks the limit and the 10 before it
    // are dropped too.
    request.replyLimit = 10;
    JsonPostResult result = PostJsonRequest(request);
    EXPECT_EQ(result.outcome, JsonPostOutcome::Failed);
    EXPECT_EQ(result.reply, "");
}

TEST(JsonPost, HttpsIsRequiredAwayFromLoopbackAndNeverFallsBackToPlainText) {
    JsonPostRequest remote;
    remote.scheme = "http";
    remote.host = "diagnostics.example";
    remote.port = 80;
    // Refused by the target check before libcurl is used, so the name is never looked up.
    EXPECT_EQ(PostJsonRequest(remote).outcome, JsonPostOutcome::Failed);

    // A plain-text server on the other end fails the TLS handshake.
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    // Same loopback server, so the target is accepted and the failure has to come from the TLS
    // handshake.
    JsonPostRequest secure = LocalRequest(server);
    secure.scheme = "https";
    JsonPostResult result = PostJsonRequest(secure);
    EXPECT_EQ(result.outcome, JsonPostOutcome::Failed);
    EXPECT_EQ(result.reply, "");
}

TEST(JsonPost, RejectsUnusableTargets) {
    JsonPostRequest request;
    request.host = "localhost";
    // Values just outside 1..65535, and a negative one.
    for (int32_t port : {0, -1, 65536}) {
        request.port = port;
        EXPECT_EQ(PostJsonRequest(request).outcome, JsonPostOutcome::Failed) << port;
    }
    // Makes the port valid again, so that the scheme is the only reason left to refuse; the same
    // is done below for the empty host.
    request.port = 443;
    request.scheme = "ftp";
    EXPECT_EQ(PostJsonRequest(request).outcome, JsonPostOutcome::Failed);
    request.scheme = "https";
    request.host = "";
    EXPECT_EQ(PostJsonRequest(request).outcome, JsonPostOutcome::Failed);
}

TEST(JsonPost, LoopbackHosts) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "[::1]"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"", "128.0.0.1", "10.0.0.1", "::2", "localhost.example", "example"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
