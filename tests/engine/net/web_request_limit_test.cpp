/** @file
 * The size limit of web responses against a real HTTP server on 127.0.0.1: a body announced
 * or received past the limit stops the transfer with a clear error and keeps nothing, in
 * memory or in a download file; an error page is kept only in part.
 */
#include "engine/net/web_request.h"
#include "tests/engine/net/web_request_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
using engine::WebRequest;
using engine::WebRequestResult;
using testing_support::PumpUntil;
using testing_support::WebRequestTest;

// Sends the request and pumps until it is done and no request is pending any more, so callers can
// check the result and the files straight away. A timeout is recorded as a failure, and the
// request is still returned.
std::shared_ptr<WebRequest> Fetch(std::shared_ptr<WebRequest> request)
{
    request->Send();
    EXPECT_TRUE(PumpUntil([&] { return request->IsDone() && WebRequest::PendingCount() == 0; }));
    return request;
}

TEST_F(WebRequestTest, ABodyPastItsLimitIsCutWithAClearErrorAndNotKept)
{
    constexpr std::uint64_t LIMIT = 100 * 1024;
    struct Case
    {
        const char* name;
        std::string path;
        std::uint64_t limit; ///< 0: the default
        WebRequestResult result;
        std::size_t kept;
    };
    const std::uint64_t defaultLimit = WebRequest::DEFAULT_MAX_RESPONSE_BYTES;
    // The cases sit on the boundary: 102400 bytes pass and 102401 fail. A chunked body announces
    // no length, so only counting the received bytes can stop it; with 307200 bytes the limit is
    // crossed within the server's second 64 KiB chunk.
    for (const Case& c : {
             Case{"announced past the limit", "/big/" + std::to_string(LIMIT + 1), LIMIT,
                  WebRequestResult::DataProcessingError, 0},
             {"chunked past the limit", "/chunked/" + std::to_string(3 * LIMIT), LIMIT,
              WebRequestResult::DataProcessingError, 0},
             {"exactly the limit", "/big/" + std::to_string(LIMIT), LIMIT, WebRequestResult::Success, LIMIT},
             {"chunked within the limit", "/chunked/" + std::to_string(LIMIT), LIMIT,
              WebRequestResult::Success, LIMIT},
             {"past the default limit", "/chunked/" + std::to_string(defaultLimit + 1), 0,
              WebRequestResult::DataProcessingError, 0},
         })
    {
        SCOPED_TRACE(c.name);
        auto request = WebRequest::Get(server.Url(c.path));
        // For 0 the setter is not called, so the request's own default applies.
        if (c.limit > 0)
            request->SetMaxResponseBytes(c.limit);
        Fetch(request);
        EXPECT_EQ(request->Result(), c.result) << request->Error();
        EXPECT_EQ(request->Body().size(), c.kept);
        if (c.result != WebRequestResult::Success)
        {
            // The message must name the limit in force, which is the default one where the case
            // sets none.
            const std::uint64_t limit = c.limit > 0 ? c.limit : defaultLimit;
            EXPECT_EQ(request->Error(), "Response too large (more than " + std::to_string(limit) + " bytes)");
            EXPECT_TRUE(request->IsNetworkError());
        }
    }
}

TEST_F(WebRequestTest, AnErrorPageIsKeptOnlyInPart)
{
    // A 4 MiB page with status 500 is cut to exactly `MAX_ERROR_BODY_BYTES`, yet the result stays
    // `ProtocolError` with the status line as its error: cutting an error page is not reported as
    // a response that is too large.
    auto request = Fetch(WebRequest::Get(server.Url("/big-error/" + std::to_string(4 * 1024 * 1024))));
    EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError) << request->Error();
    EXPECT_EQ(request->ResponseCode(), 500);
    EXPECT_EQ(request->Body().size(), WebRequest::MAX_ERROR_BODY_BYTES);
    EXPECT_EQ(request->Error(), "HTTP/1.1 500 Internal Server Error");
}

TEST_F(WebRequestTest, ADownloadPastItsLimitLeavesNoFile)
{
    testing_support::TempDir dir;
    // The first path announces its 300000 bytes up front. The second passes the limit of 200000
    // only in its fourth chunk, after 196608 bytes, when part of the body has already arrived.
    for (const char* path : {"/big/300000", "/chunked/300000"})
    {
        SCOPED_TRACE(path);
        const auto file = dir / "bundle.bin";
        auto request = WebRequest::Get(server.Url(path));
        request->SetDownloadFile(file);
        request->SetMaxResponseBytes(200000);
        Fetch(request);
        EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
        EXPECT_FALSE(std::filesystem::exists(file));
        // The partial file has its own name, the target's plus a suffix, so its absence needs a
        // check of its own.
        EXPECT_FALSE(std::filesystem::exists(file.string() + WebRequest::PARTIAL_SUFFIX));
    }
}
} // namespace
