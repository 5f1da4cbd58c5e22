/*
 * Sends posts to a local server that plays back prepared replies, then checks the status and text
 * PostJson returns. Status 0 comes with the reply's text; the failures whose text is checked leave
 * it empty. The server also records the request, which lets tests check what was really sent.
 * Replies are given in pieces, so chunks and stalls can be staged.
 */
#include "foundation/PostJson.h"

#include <gtest/gtest.h>

#include "platform/http/tests/LocalHttpServer.h"

namespace {

using qv::testing::LocalHttpServer;

// Uses plain HTTP, which PostJson accepts for this loopback address. The short timeout of 300 ms
// keeps the tests with a silent server quick.
PostReply PostTo(const LocalHttpServer& server, const std::string& body = "{\"ds\":1}") {
    PostSettings settings;
    settings.scheme = "http";
    settings.port = server.port();
    settings.timeout = std::chrono::milliseconds(300);
    return PostJson("127.0.0.1", "/log", body, settings);
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(PostJson, AcceptedReplyGivesStatusZeroAndItsText) {
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}"});
    PostReply reply = PostTo(server, "{\"name\":\"log_240501123456.yaml\"}");
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.text, "{\"ok\":true}");
    const std::string& request = server.request();
    EXPECT_NE(request.find("\r\nUser-Agent: SEND INFO\r\n"), std::string::npos);
    // The blank line ends the headers; adding 4 skips its "\r\n\r\n" and leaves the body.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "{\"name\":\"log_240501123456.yaml\"}");
}

TEST(PostJson, ChunkedReplyComesWholeAndANulCutsOnlyItsChunk) {
    // The length 10 is given because the NUL would otherwise end the text early. The chunk's five
    // bytes are ":1, the NUL and x; the cut drops the x, and the } of the next chunk still
    // follows.
    LocalHttpServer server({kChunkedHead, "3\r\n{\"a\r\n", std::string("5\r\n\":1\0x\r\n", 10),
                            "1\r\n}\r\n", "0\r\n\r\n"});
    PostReply reply = PostTo(server);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.text, "{\"a\":1}");
}

TEST(PostJson, ErrorStatusIsAFailureWithoutText) {
    // A redirect is not followed but counts as a failure, like the 4xx and 5xx replies.
    for (const char* head : {"HTTP/1.1 404 Not Found", "HTTP/1.1 500 Server Error",
                             "HTTP/1.1 301 Moved Permanently"}) {
        LocalHttpServer server({std::string(head) + "\r\nContent-Length: 5\r\n\r\nerror"});
        PostReply reply = PostTo(server);
        EXPECT_EQ(reply.status, kPostFailed) << head;
        EXPECT_EQ(reply.text, "") << head;
    }
}

TEST(PostJson, ServerThatNeverAnswersFails) {
    // No byte of a reply arrives, which gives kPostFailed. The timed-out status belongs to a reply
    // that has begun, as in the next test.
    LocalHttpServer server({}, /*holdOpen=*/true);
    PostReply reply = PostTo(server);
    EXPECT_EQ(reply.status, kPostFailed);
    EXPECT_EQ(reply.text, "");
}

TEST(PostJson, ReplyThatStallsWhileBeingReadTimesOut) {
    // Promises 50 bytes but sends 5 and keeps the connection open. The part already received is
    // not handed out.
    LocalHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"ok\""},
                           /*holdOpen=*/true);
    PostReply reply = PostTo(server);
    EXPECT_EQ(reply.status, kPostTimedOut);
    EXPECT_EQ(reply.text, "");
}

TEST(PostJson, ReplyOverOneMebibyteFails) {
    // 1048576 + 1 bytes, one more than the limit.
    std::string body((1 << 20) + 1, 'x');
    LocalHttpServer server(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n", body});
    EXPECT_EQ(PostTo(server).status, kPostFailed);
}

TEST(PostJson, BodyIsSentUpToItsFirstNulAndEmptyBodiesAreSent) {
    LocalHttpServer cut({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    // Seven bytes go in, but the text ends at the NUL after the second, so "{}" is all that the
    // server receives.
    EXPECT_EQ(PostTo(cut, std::string("{}\0tail", 7)).status, 0);
    EXPECT_EQ(cut.request().substr(cut.request().find("\r\n\r\n") + 4), "{}");

    LocalHttpServer empty({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    EXPECT_EQ(PostTo(empty, "").status, 0);
    EXPECT_NE(empty.request().find("\r\nContent-Length: 0\r\n"), std::string::npos);
}

TEST(PostJson, PlainHttpAwayFromLoopbackIsRefused) {
    PostSettings settings;
    settings.scheme = "http";
    settings.port = 80;
    EXPECT_EQ(PostJson("diagnostics.example", "/log", "{}", settings).status, kPostFailed);
}

}  // namespace
