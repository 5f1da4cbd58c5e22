/*
 * Turns one call into a JsonPostRequest, runs it to its end and folds the outcome and the HTTP
 * status into a text and a status code. Host, path, body and an accepted reply go through the same
 * normalization, so both directions follow one text rule.
 */
#include "foundation/PostJson.h"

#include "foundation/TextHelpers.h"
#include "platform/http/JsonPost.h"

namespace {

// The text as the system's conversions leave it: cut at its first NUL, with malformed
// bytes replaced.
std::string Normalized(const std::string& text) {
    return WideToAnsi(AnsiToWide(text));
}

}  // namespace

PostReply PostJson(const std::string& host, const std::string& path, const std::string& body,
                   const PostSettings& settings) {
    qv::platform::JsonPostRequest request;
    request.scheme = settings.scheme;
    request.host = Normalized(host);
    request.port = settings.port;
    request.path = Normalized(path);
    request.body = Normalized(body);
    request.userAgent = "SEND INFO";
    request.timeout = settings.timeout;
    request.replyLimit = 1 << 20;
    request.trustedCertificates = settings.trustedCertificates;
    request.abandon = settings.abandon;

    qv::platform::JsonPostResult result = qv::platform::PostJsonRequest(request);
    // The reply starts with status 0 and an empty text, so success only fills in the text and a
    // refused reply's body is dropped: 204 succeeds, 302 and 500 give kPostFailed.
    PostReply reply;
    switch (result.outcome) {
        case qv::platform::JsonPostOutcome::Replied:
            if (result.httpStatus >= 200 && result.httpStatus <= 299)
                reply.text = Normalized(result.reply);
            else
                reply.status = kPostFailed;
            break;
        case qv::platform::JsonPostOutcome::ReplyTimedOut:
            reply.status = kPostTimedOut;
            break;
        case qv::platform::JsonPostOutcome::Failed:
            reply.status = kPostFailed;
            break;
    }
    return reply;
}
