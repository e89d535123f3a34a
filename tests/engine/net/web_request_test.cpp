/** @file
 * Web requests against a real HTTP server on 127.0.0.1: GET and POST, error kinds, time
 * limits, abort, redirects and the rules of callback delivery.
 */
#include "engine/core/debug_log.h"
#include "engine/net/web_request.h"
#include "tests/engine/net/web_request_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

using engine::WebRequest;
using engine::WebRequestResult;
using testing_support::PumpUntil;
using testing_support::WebRequestTest;

/// What a completion callback saw, and how often it ran.
struct Outcome
{
    // The defaults differ from what a finished request reports, so a callback that never ran
    // cannot pass for a successful one.
    int calls = 0;
    WebRequestResult result = WebRequestResult::InProgress;
    int code = 0;
    std::string text;
    bool doneInCallback = false;
    std::thread::id thread;

    // The callback writes through `this`, so the `Outcome` must stay in place until delivery. A
    // test that returns early is covered as well: `TearDown` ends what is left through
    // `ShutdownAll`, which runs no callbacks.
    WebRequest::Callback Recorder()
    {
        return [this](WebRequest& request)
        {
            ++calls;
            result = request.Result();
            code = request.ResponseCode();
            // Copied during the callback, so tests can compare what was visible at that moment
            // with what the request shows later.
            text = request.Text();
            doneInCallback = request.IsDone();
            thread = std::this_thread::get_id();
        };
    }
};

// Waits for the callback, which is a later point than `IsDone`: an aborted request is done at
// once, but its callback only runs in the next `PollAll`.
bool Delivered(const Outcome& outcome)
{
    return outcome.calls > 0;
}

// --- GET and POST ---------------------------------------------------------------------------

TEST_F(WebRequestTest, GetReadsStatusBodyAndHeadersOnTheCallingThread)
{
    auto request = WebRequest::Get(server.Url("/hello"));
    Outcome outcome;
    request->Send(outcome.Recorder());
    ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.doneInCallback);
    // Callbacks run inside `PollAll`, on the thread that pumps, so they can touch the test's
    // locals without a lock.
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "hello world");
    EXPECT_EQ(request->Body().size(), 11u);
    EXPECT_EQ(request->DownloadedBytes(), 11u);
    EXPECT_EQ(request->Error(), "");
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_EQ(request->ResponseHeader("X-Answer"), "42");
    EXPECT_EQ(request->ResponseHeader("x-answer"), "42") << "header names compare without case";
    EXPECT_EQ(request->ResponseHeader("Content-Type"), "text/plain");
    // A header that never arrived reads as an empty string and does not throw.
    EXPECT_EQ(request->ResponseHeader("X-Missing"), "");
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 1.0f);
    // A request counts as pending until its callback has been delivered, so the count is back at 0
    // here.
    EXPECT_EQ(WebRequest::PendingCount(), 0);

    // Nothing runs twice on later frames.
    for (int i = 0; i < 5; ++i)
        WebRequest::PollAll();
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(WebRequestTest, BinaryBodyArrivesByteForByte)
{
    auto request = WebRequest::Get(server.Url("/bytes"));
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    const std::string expected = testing_support::HttpTestServer::BinaryBody();
    // Fatal, because `std::equal` below reads `expected.size()` bytes from the body without
    // checking where the body ends.
    ASSERT_EQ(request->Body().size(), expected.size());
    // Both sides are compared as unsigned bytes. Where `char` is signed, 0x80 is -128 as a `char`
    // but 128 as a `uint8_t`, and a direct comparison would call equal bytes different.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), request->Body().begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    EXPECT_EQ(request->Text(), expected);
}

TEST_F(WebRequestTest, PostSendsHeadersAndBody)
{
    const std::string body = R"([{"op":"merge_move","n":1}])";
    auto request = WebRequest::Post(server.Url("/echo"), body, "application/json");
    request->SetRequestHeader("X-Signature", "abc-_123");
    request->SetTimeout(10);
    Outcome outcome;
    request->Send(outcome.Recorder());
    ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));

    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(outcome.text, body);
    EXPECT_EQ(request->ResponseHeader("Echo-Method"), "POST");
    EXPECT_EQ(request->ResponseHeader("Echo-Content-Type"), "application/json");
    EXPECT_EQ(request->ResponseHeader("Echo-X-Signature"), "abc-_123");
    // The body is 27 bytes long, so the server must have seen "27". The length is derived from the
    // body; the test sets no such header.
    EXPECT_EQ(request->ResponseHeader("Echo-Content-Length"), std::to_string(body.size()));
    EXPECT_FLOAT_EQ(request->UploadProgress(), 1.0f);
}

// Each case goes through the echo route, so the checks compare what the server received, not what
// the client meant to send. The type given to `Post` is a header like any other: a later
// `SetRequestHeader` replaces it, and an empty type sends none.
TEST_F(WebRequestTest, PostBodyKindsAndContentTypes)
{
    struct PostCase
    {
        const char* name;
        std::string body;
        const char* contentType;  // given to Post
        const char* override;     // set afterwards with SetRequestHeader("content-type", ...), or null
        const char* expectedType; // what the server sees; "" = no such header
    };
    const std::string binary = testing_support::HttpTestServer::BinaryBody();
    // 2 * 1024 * 1024 + 3 = 2097155 bytes, too much for a single network write and not a multiple
    // of a usual buffer size, so the upload has to go out in several pieces with a short last one.
    const std::string large = testing_support::HttpTestServer::PatternBytes(2 * 1024 * 1024 + 3);
    const PostCase cases[] = {
        {"default form type", "a=1&b=2", WebRequest::FORM_CONTENT_TYPE, nullptr,
         "application/x-www-form-urlencoded"},
        {"empty body", "", "text/plain", nullptr, "text/plain"},
        {"binary body", binary, "application/octet-stream", nullptr, "application/octet-stream"},
        {"type replaced without case", "{}", "text/plain", "application/json", "application/json"},
        {"no type at all", "raw", "", nullptr, ""},
        {"large body, no 100-continue wait", large, "application/octet-stream", nullptr,
         "application/octet-stream"},
    };
    for (const PostCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto request = WebRequest::Post(server.Url("/echo"), c.body, c.contentType);
        if (c.override != nullptr)
            request->SetRequestHeader("content-type", c.override);
        request->Send();
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
        EXPECT_EQ(request->ResponseHeader("Echo-Method"), "POST");
        EXPECT_EQ(request->ResponseHeader("Echo-Content-Type"), c.expectedType);
        EXPECT_EQ(request->ResponseHeader("Echo-Content-Length"), std::to_string(c.body.size()));
        // With "Expect: 100-continue" a client holds back the body until the server agrees, which
        // costs a pause. No body size may bring that header in.
        EXPECT_EQ(request->ResponseHeader("Echo-Expect"), "");
        // `EXPECT_TRUE` keeps a mismatch from printing two bodies of 2 MB; the sizes in the
        // message have to do.
        EXPECT_TRUE(request->Text() == c.body)
            << "echoed body differs (" << request->Text().size() << " of " << c.body.size() << " bytes)";
        // Holds for the empty body too: with 0 of 0 bytes sent, a finished upload still counts as
        // complete.
        EXPECT_FLOAT_EQ(request->UploadProgress(), 1.0f);
    }
}

TEST_F(WebRequestTest, RequestHeadersAreSentOnGetAndReplacedByName)
{
    auto request = WebRequest::Get(server.Url("/echo"));
    request->SetRequestHeader("X-First", "one");
    request->SetRequestHeader("x-first", "uno"); // replaces, does not add
    request->SetRequestHeader("X-Empty", "");
    // Spaces around a value are not part of it in HTTP, so the server sees "trimmed" without them.
    request->SetRequestHeader("X-Padded", "  trimmed  ");
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->ResponseHeader("Echo-Method"), "GET");
    EXPECT_EQ(request->ResponseHeader("Echo-X-First"), "uno");
    EXPECT_EQ(request->ResponseHeader("Echo-X-Padded"), "trimmed");
    // An empty header is sent as such (httplib hands it over as "").
    EXPECT_EQ(request->ResponseHeader("Echo-X-Empty"), "");
    EXPECT_EQ(request->ResponseHeader("Echo-Content-Type"), "")
        << "a GET gets no content type it did not ask for";
}

// A line break ends a header line, so the value "a\r\nInjected: 1" would reach the server as a
// second header named "Injected". Such input is refused when it is set, with an exception, and
// leaves the request usable.
TEST_F(WebRequestTest, HeadersThatCouldSmuggleOthersAreRefused)
{
    auto request = WebRequest::Get(server.Url("/echo"));
    // One name for each rule: empty, a space, a colon, a line break, a tab and a NUL. The last
    // needs its explicit length of 3, or the string would end at "X".
    for (const std::string& name : {std::string(""), std::string("Bad Name"), std::string("X:Y"),
                                    std::string("X-Line\r\n"), std::string("X\tTab"), std::string("X\0Y", 3)})
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(request->SetRequestHeader(name, "v"), std::invalid_argument);
    }
    // A lone "\n" or "\r" is refused just like the pair, since some receivers take either as the
    // end of a line.
    for (const std::string& value : {std::string("a\r\nInjected: 1"), std::string("a\nInjected: 1"),
                                     std::string("a\rb"), std::string("a\0b", 3)})
    {
        SCOPED_TRACE(value);
        EXPECT_THROW(request->SetRequestHeader("X-Value", value), std::invalid_argument);
    }
    // The request itself is unharmed and sends none of them.
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    // The server's view confirms the refusals: none of the rejected values was kept in part.
    EXPECT_EQ(request->ResponseHeader("Echo-Injected"), "");
    EXPECT_EQ(request->ResponseHeader("Echo-X-Value"), "");
}

TEST_F(WebRequestTest, ManyRequestsInFlightAtOnceAllComplete)
{
    // Statuses with a body (204 would have none).
    const std::vector<int> statuses = {200, 201, 202, 203, 250, 299};
    const int COUNT = static_cast<int>(statuses.size());
    std::vector<std::shared_ptr<WebRequest>> requests;
    // Filled in the order of completion, which need not be the order of sending. The test
    // therefore uses only its size and checks each response through its own index.
    std::vector<int> order;
    for (int i = 0; i < COUNT; ++i)
    {
        auto request = WebRequest::Get(server.Url("/status/" + std::to_string(statuses[i])));
        // `i` is captured by value, since the loop variable has moved on by the time the callback
        // runs.
        request->Send([&order, i](WebRequest&) { order.push_back(i); });
        requests.push_back(request);
    }
    // Exact even on a fast network: `Send` delivers nothing itself and no poll has run yet, so all
    // six are still pending.
    EXPECT_EQ(WebRequest::PendingCount(), COUNT);
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(order.size()) == COUNT; }));
    for (int i = 0; i < COUNT; ++i)
    {
        EXPECT_EQ(requests[i]->ResponseCode(), statuses[i]);
        EXPECT_EQ(requests[i]->Text(), "status " + std::to_string(statuses[i]));
    }
    EXPECT_EQ(WebRequest::PendingCount(), 0);
}

// --- Error kinds --------------------------------------------------------------------------

TEST_F(WebRequestTest, StatusOf400OrMoreIsAnHttpErrorWithItsBodyReadable)
{
    struct StatusCase
    {
        int status;
        WebRequestResult result;
    };
    // 399 and 400 sit on either side of the limit: the first is a success with an empty error, the
    // second a protocol error. A status of 400 or more still keeps its code and body.
    for (const StatusCase& c : {StatusCase{200, WebRequestResult::Success},
                                {201, WebRequestResult::Success},
                                {399, WebRequestResult::Success},
                                {400, WebRequestResult::ProtocolError},
                                {404, WebRequestResult::ProtocolError},
                                {500, WebRequestResult::ProtocolError},
                                {503, WebRequestResult::ProtocolError}})
    {
        SCOPED_TRACE(c.status);
        auto request = WebRequest::Get(server.Url("/status/" + std::to_string(c.status)));
        Outcome outcome;
        request->Send(outcome.Recorder());
        ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.code, c.status);
        EXPECT_EQ(outcome.text, "status " + std::to_string(c.status));
        // Network errors and HTTP errors exclude each other here: once a complete response has
        // arrived, only its status decides.
        const bool httpError = c.status >= 400;
        EXPECT_EQ(request->IsHttpError(), httpError);
        EXPECT_FALSE(request->IsNetworkError()) << "a response arrived";
        if (httpError)
            EXPECT_NE(request->Error().find(std::to_string(c.status)), std::string::npos) << request->Error();
        else
            EXPECT_EQ(request->Error(), "");
    }
}

TEST_F(WebRequestTest, NotFoundKeepsStatusLineAsError)
{
    auto request = WebRequest::Get(server.Url("/status/404"));
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(request->Error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(request->Text(), "status 404");
}

TEST_F(WebRequestTest, RefusedConnectionIsANetworkErrorWithoutResponse)
{
    // Nothing listens on this port, so the connection is refused at once and the test needs no
    // time limit.
    const int port = testing_support::ClosedLoopbackPort();
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/hello");
    Outcome outcome;
    request->Send(outcome.Recorder());
    ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(request->IsHttpError());
    // 0 stands for "no response", which sets this case apart from any status a server could send.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_TRUE(request->Body().empty());
    EXPECT_EQ(request->Error().rfind("Cannot connect to destination host", 0), 0u) << request->Error();
}

// The handler blocks before it sends anything, so the limit strikes while the client waits for the
// headers. That is why no status is available here, unlike in a download cut off in the middle of
// its body.
TEST_F(WebRequestTest, TimeLimitEndsARequestTheServerNeverAnswers)
{
    auto request = WebRequest::Get(server.Url("/slow"));
    request->SetTimeout(1);
    Outcome outcome;
    request->Send(outcome.Recorder());
    ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
    // Has to be read before the release below, after which the handler moves on and the count
    // drops.
    EXPECT_EQ(server.WaitingCount(), 1) << "the server was still holding the answer";
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_EQ(request->Error().rfind("Request timeout", 0), 0u) << request->Error();
    server.Release();
}

TEST_F(WebRequestTest, UrlsThatAreNotHttpFailWithoutReachingAnything)
{
    // The URLs point at the running test server where they can, so a request that slipped through
    // would raise its `RequestCount` and fail the last check.
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    for (const std::string& url :
         {std::string(""), std::string("not a url"), std::string("file:///etc/hostname"),
          "ftp://" + host + "/", "gopher://" + host + "/", "http://" + host + "/echo\r\nX-Injected: 1",
          host + "/echo", "mailto:someone@" + host})
    {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        Outcome outcome;
        request->Send(outcome.Recorder());
        // Even a URL that can be rejected on sight reports through the callback, so callers have
        // one path for all failures.
        EXPECT_EQ(outcome.calls, 0) << "never inside Send";
        ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_FALSE(request->Error().empty());
        EXPECT_TRUE(request->Body().empty());
    }
    EXPECT_EQ(server.RequestCount(), 0);
}

// The server reads the TLS greeting as a malformed HTTP request and answers in plain text. The
// client must treat that as a failed connection and not as a response, so code and body stay
// empty.
TEST_F(WebRequestTest, HttpsToAPlainServerFailsTheHandshake)
{
    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/hello");
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_TRUE(request->Body().empty());
}

// Stands outside the fixture because it needs a TLS server of its own, so it also has to do the
// fixture's cleanup by hand.
TEST(WebRequestTls, UntrustedCertificateIsRefused)
{
    const auto data = testing_support::SourceDir() / "tests/engine/net/data";
    httplib::SSLServer tls((data / "untrusted_localhost_cert.pem").c_str(),
                           (data / "untrusted_localhost_key.pem").c_str());
    ASSERT_TRUE(tls.is_valid());
    // A plain `int` is enough: the handler would write it on a server thread, and the test reads
    // it only after that thread has been joined.
    int served = 0;
    tls.Get("/secret",
            [&served](const httplib::Request&, httplib::Response& res)
            {
                ++served;
                res.set_content("must not be read", "text/plain");
            });
    const int port = tls.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread = testing_support::ServeInBackground(tls);

    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    request->Send();
    // Stored and asserted only after the join. A fatal assertion here would return with the thread
    // still joinable, and destroying such a `std::thread` terminates the whole test program.
    const bool done = PumpUntil([&] { return request->IsDone(); });
    WebRequest::ShutdownAll();
    tls.stop();
    thread.join();

    ASSERT_TRUE(done);
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->Error().rfind("Server certificate not trusted", 0), 0u) << request->Error();
    EXPECT_TRUE(request->Body().empty());
    // The client turns the certificate down during the handshake, before it sends a request, so
    // the handler never runs.
    EXPECT_EQ(served, 0);
}

// --- Redirects ----------------------------------------------------------------------------

TEST_F(WebRequestTest, RedirectIsFollowedAndOnlyTheFinalResponseCounts)
{
    auto request = WebRequest::Get(server.Url("/redirect"));
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "hello world") << "the body of the redirect itself is not kept";
    EXPECT_EQ(request->ResponseHeader("X-Answer"), "42");
    EXPECT_EQ(request->ResponseHeader("Location"), "") << "headers of the redirect are dropped";
}

// Each hop is a valid HTTP response, yet the result is a connection error, since no final response
// was reached. The scheme is checked for redirect targets as well as for the first URL.
TEST_F(WebRequestTest, RedirectsOutOfHttpOrWithoutEndFail)
{
    struct RedirectCase
    {
        const char* path;
        const char* error;
    };
    for (const RedirectCase& c :
         {RedirectCase{"/redirect-to-file", "Unsupported protocol"}, {"/loop", "Redirect limit exceeded"}})
    {
        SCOPED_TRACE(c.path);
        auto request = WebRequest::Get(server.Url(c.path));
        request->Send();
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_EQ(request->Error().rfind(c.error, 0), 0u) << request->Error();
        EXPECT_TRUE(request->Body().empty()) << "no local file was read";
    }
}

// --- Abort --------------------------------------------------------------------------------

TEST_F(WebRequestTest, AbortWithoutTimeLimitEndsAtOnceAndCallsBackOnce)
{
    auto request = WebRequest::Get(server.Url("/slow")); // no time limit
    Outcome outcome;
    request->Send(outcome.Recorder());
    // Waiting for the handler makes sure that the abort hits a request in flight and not one that
    // is still connecting.
    ASSERT_TRUE(PumpUntil([&] { return server.WaitingCount() == 1; }));
    EXPECT_FALSE(request->IsDone());

    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::Aborted);
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(outcome.calls, 0) << "not inside Abort";
    // Done but not delivered: the request stays pending until the next poll has run its callback.
    EXPECT_EQ(WebRequest::PendingCount(), 1);

    WebRequest::PollAll();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, WebRequestResult::Aborted);
    request->Abort(); // already done: nothing more
    for (int i = 0; i < 3; ++i)
        WebRequest::PollAll();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(WebRequest::PendingCount(), 0);
    server.Release();
}

// The order is reversed here: the abort comes first, and `Send` neither throws nor revives the
// request. It only queues the callback, so a caller that waits for one still gets it.
TEST_F(WebRequestTest, AbortBeforeSendEndsAsAbortedWithoutReachingTheServer)
{
    auto request = WebRequest::Get(server.Url("/hello"));
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    Outcome outcome;
    request->Send(outcome.Recorder());
    EXPECT_EQ(outcome.calls, 0);
    WebRequest::PollAll();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, WebRequestResult::Aborted);
    EXPECT_EQ(server.RequestCount(), 0);
}

// --- Delivery rules -----------------------------------------------------------------------

TEST_F(WebRequestTest, CallbackNeverRunsInsideSend)
{
    // A good request, one that fails before any I/O, and one refused by the host.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/";
    for (const std::string& url : {server.Url("/hello"), std::string("127.0.0.1:1/no-scheme"), refused})
    {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        Outcome outcome;
        request->Send(outcome.Recorder());
        EXPECT_EQ(outcome.calls, 0);
        // Also holds for the URL without a scheme, which may have failed already: it stays pending
        // until a poll reports it.
        EXPECT_EQ(WebRequest::PendingCount(), 1);
        ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(WebRequest::PendingCount(), 0);
    }
}

// After `Send` the settings are fixed, and each attempt to change them throws without disturbing
// the transfer. The type is `logic_error`, as this is a mistake in the call order and not in an
// argument.
TEST_F(WebRequestTest, SendingTwiceOrChangingASentRequestThrows)
{
    auto request = WebRequest::Get(server.Url("/hello"));
    request->Send();
    EXPECT_THROW(request->Send(), std::logic_error);
    EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), std::logic_error);
    EXPECT_THROW(request->SetTimeout(5), std::logic_error);
    EXPECT_THROW(request->SetDownloadFile("late.bin"), std::logic_error);
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
}

TEST_F(WebRequestTest, DroppedRequestStillCompletesAndCallbackMayReleaseTheLastReference)
{
    Outcome outcome;
    // A weak reference observes the lifetime without extending it, so `expired` shows whether
    // anyone else still holds the request.
    std::weak_ptr<WebRequest> watch;
    {
        auto request = WebRequest::Get(server.Url("/hello"));
        watch = request;
        // The callback holds the only reference once this scope ends, and drops it when run.
        request->Send(
            [&outcome, request](WebRequest& r) mutable
            {
                outcome.Recorder()(r);
                request.reset();
                // The captured reference is gone by now, so `r` is valid only because the pump
                // holds one of its own while it delivers.
                EXPECT_EQ(r.Text(), "hello world") << "still alive during its own callback";
            });
    }
    EXPECT_FALSE(watch.expired()) << "in flight, held by the pump";
    ASSERT_TRUE(PumpUntil([&] { return Delivered(outcome); }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, WebRequestResult::Success);
    EXPECT_TRUE(watch.expired()) << "released once delivered";
}

TEST_F(WebRequestTest, CallbackMayStartTheNextRequest)
{
    std::vector<std::string> texts;
    // Declared outside the callback so that the second request can still be reached after the
    // first callback returns.
    std::shared_ptr<WebRequest> second;
    auto first = WebRequest::Get(server.Url("/status/201"));
    first->Send(
        [&](WebRequest& done)
        {
            texts.push_back(done.Text());
            second = WebRequest::Get(server.Url("/hello"));
            // Sending from inside a callback changes the set of pending requests while a poll is
            // walking through it, which the pump has to cope with.
            second->Send([&](WebRequest& next) { texts.push_back(next.Text()); });
            EXPECT_EQ(texts.size(), 1u) << "the second callback does not run inside the first";
        });
    ASSERT_TRUE(PumpUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(texts[0], "status 201");
    EXPECT_EQ(texts[1], "hello world");
}

TEST_F(WebRequestTest, ThrowingCallbackIsLoggedAndOthersStillRun)
{
    engine::LogCapture log;
    // The query carries a recognisable word that the log is searched for at the end.
    auto bad = WebRequest::Get(server.Url("/hello?token=secret"));
    auto good = WebRequest::Get(server.Url("/hello"));
    int badCalls = 0;
    int goodCalls = 0;
    bad->Send(
        [&](WebRequest&)
        {
            ++badCalls;
            throw std::runtime_error("boom");
        });
    good->Send([&](WebRequest&) { ++goodCalls; });
    // Aborted, both are delivered by the same poll, the faulty one first.
    bad->Abort();
    good->Abort();
    WebRequest::PollAll();
    EXPECT_EQ(badCalls, 1);
    EXPECT_EQ(goodCalls, 1);
    // Exactly one entry: the exception is caught for each callback on its own and does not leave
    // `PollAll`, so the second request is still delivered.
    EXPECT_EQ(log.Count(engine::LogChannel::Error), 1);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_FALSE(log.Contains("secret")) << "queries stay out of the log";
}

// Covers three states at shutdown: waiting for an answer, halfway through a download, and ended
// with the callback still due. All three finish as aborted, and none of their callbacks runs.
TEST_F(WebRequestTest, ShutdownAbortsEverythingWithoutCallbacksAndAllowsNewRequests)
{
    testing_support::TempDir dir;
    auto slow = WebRequest::Get(server.Url("/slow"));
    auto stream = WebRequest::Get(server.Url("/stream"));
    stream->SetDownloadFile(dir / "stream.bin");
    auto aborted = WebRequest::Get(server.Url("/hello")); // ended, callback still to come
    int calls = 0;
    for (const auto& request : {slow, stream, aborted})
        request->Send([&](WebRequest&) { ++calls; });
    aborted->Abort();
    // The two waiting handlers are "/slow" and the second half of "/stream". The polls made here
    // also deliver the callback of `aborted`, which gives the one call checked below.
    ASSERT_TRUE(PumpUntil([&] { return server.WaitingCount() == 2; }));
    // The server may already be waiting while its first half is still on the way, so the client's
    // side is checked separately.
    ASSERT_TRUE(PumpUntil([&] { return stream->DownloadedBytes() > 0; }));
    EXPECT_EQ(calls, 1) << "the abort was delivered by the pump";
    // Reset so that the final count covers only what happens from the shutdown on.
    calls = 0;

    auto undelivered = WebRequest::Get(server.Url("/hello"));
    undelivered->Send([&](WebRequest&) { ++calls; });
    undelivered->Abort();
    WebRequest::ShutdownAll();
    EXPECT_EQ(WebRequest::PendingCount(), 0);
    for (const auto& request : {slow, stream, undelivered})
    {
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->Result(), WebRequestResult::Aborted);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "stream.bin.part"));
    for (int i = 0; i < 3; ++i)
        WebRequest::PollAll();
    EXPECT_EQ(calls, 0);
    server.Release();

    // Shutting down ends the requests of that moment but not the pump: a new request works without
    // any set-up call.
    auto after = WebRequest::Get(server.Url("/hello"));
    after->Send([&](WebRequest&) { ++calls; });
    ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
    EXPECT_EQ(after->Text(), "hello world");
}

// The shutdown happens while `PollAll` is delivering a batch. The request not yet called back must
// be dropped, so the pump cannot carry on with a list it took before the first callback.
TEST_F(WebRequestTest, CallbackThatShutsDownDropsTheRestOfItsBatch)
{
    auto first = WebRequest::Get(server.Url("/hello"));
    auto second = WebRequest::Get(server.Url("/hello"));
    int calls = 0;
    // Both requests share this callback, so the count must be 1 whichever of them is delivered
    // first.
    auto shutDown = [&](WebRequest&)
    {
        ++calls;
        WebRequest::ShutdownAll();
    };
    first->Send(shutDown);
    second->Send(shutDown);
    // Both aborted: one batch, delivered by the next poll.
    first->Abort();
    second->Abort();
    WebRequest::PollAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(WebRequest::PendingCount(), 0);
    // Further polls show that the dropped callback was discarded and not just postponed.
    for (int i = 0; i < 3; ++i)
        WebRequest::PollAll();
    EXPECT_EQ(calls, 1);
}

} // namespace
