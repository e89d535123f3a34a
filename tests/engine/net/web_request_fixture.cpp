/*
 * Serves canned HTTP responses on a loopback port from a background thread and pumps the web
 * requests on the calling thread until a condition holds. The constructor registers the routes,
 * binds the port and only then starts the thread, so a constructed server can be used at once.
 * Handlers run on the server's threads and share the counters and the release flag with the test:
 * the counters are atomic, and the flag is guarded by a mutex. A slow handler waits on that flag
 * until the test, or the destructor, sets it.
 */
#include "tests/engine/net/web_request_fixture.h"

#include "engine/net/web_request.h"

#include <arpa/inet.h>
#include <chrono>
#include <httplib.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support
{

HttpTestServer::HttpTestServer() : _server(std::make_unique<httplib::Server>())
{
    httplib::Server& s = *_server;
    s.set_tcp_nodelay(true); // headers and body go out at once, without a delayed-ACK pause
    // Runs before a route is chosen, so it also counts requests that match none, and each hop of a
    // redirect the client follows: /redirect and then /hello make two. `Unhandled` passes the
    // request on to the routes.
    s.set_pre_routing_handler(
        [this](const httplib::Request&, httplib::Response&)
        {
            ++_requests;
            return httplib::Server::HandlerResponse::Unhandled;
        });
    s.Get("/hello",
          [](const httplib::Request&, httplib::Response& res)
          {
              res.set_header("X-Answer", "42");
              res.set_content("hello world", "text/plain");
          });
    s.Get("/bytes", [](const httplib::Request&, httplib::Response& res)
          { res.set_content(BinaryBody(), "application/octet-stream"); });
    auto echo = [](const httplib::Request& req, httplib::Response& res)
    {
        for (const auto& [name, value] : req.headers)
            res.set_header("Echo-" + name, value);
        res.set_header("Echo-Method", req.method);
        res.set_content(req.body, "application/octet-stream");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Get(R"(/status/(\d+))",
          [](const httplib::Request& req, httplib::Response& res)
          {
              res.status = std::stoi(req.matches[1]);
              res.set_content("status " + std::string(req.matches[1]), "text/plain");
          });
    s.Get("/slow",
          [this](const httplib::Request&, httplib::Response& res)
          {
              WaitForRelease();
              res.set_content("late", "text/plain");
          });
    s.Get("/stream",
          [this](const httplib::Request&, httplib::Response& res)
          {
              // httplib calls the provider again with a higher offset until `STREAM_SIZE` bytes
              // are written. The first call, at offset 0, writes 32768 bytes and returns; the next
              // starts at 32768, waits for the release and sends the rest. The wait must come
              // before the write, or the second half would go out early.
              res.set_content_provider(STREAM_SIZE, "application/octet-stream",
                                       [this](std::size_t offset, std::size_t length, httplib::DataSink& sink)
                                       {
                                           const std::string bytes = PatternBytes(STREAM_SIZE);
                                           constexpr std::size_t half = STREAM_SIZE / 2;
                                           if (offset >= half)
                                               WaitForRelease();
                                           const std::size_t end = offset < half ? half : offset + length;
                                           return sink.write(bytes.data() + offset, end - offset);
                                       });
          });
    s.Get("/file", [](const httplib::Request&, httplib::Response& res)
          { res.set_content(PatternBytes(FILE_SIZE), "application/octet-stream"); });
    // Bodies of a chosen size: with a Content-Length, chunked (no length told), as an error page.
    s.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res)
          { res.set_content(std::string(std::stoull(req.matches[1]), 'b'), "application/octet-stream"); });
    s.Get(R"(/chunked/(\d+))",
          [](const httplib::Request& req, httplib::Response& res)
          {
              const std::size_t size = std::stoull(req.matches[1]);
              // Sends pieces of at most 64 KiB until `offset` reaches `size`. A size of 102400
              // gives 65536 and then 36864 bytes, and the third call ends the body through
              // `sink.done()`; size 0 ends it on the first call.
              res.set_chunked_content_provider("application/octet-stream",
                                               [size](std::size_t offset, httplib::DataSink& sink)
                                               {
                                                   if (offset >= size)
                                                   {
                                                       sink.done();
                                                       return true;
                                                   }
                                                   const std::string chunk(
                                                       std::min<std::size_t>(64 * 1024, size - offset), 'c');
                                                   return sink.write(chunk.data(), chunk.size());
                                               });
          });
    s.Get(R"(/big-error/(\d+))",
          [](const httplib::Request& req, httplib::Response& res)
          {
              res.status = 500;
              res.set_content(std::string(std::stoull(req.matches[1]), 'e'), "text/html");
          });
    s.Get("/redirect",
          [](const httplib::Request&, httplib::Response& res)
          {
              res.set_content("moved", "text/plain");
              res.set_redirect("/hello");
          });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    s.Get("/redirect-to-file",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });

    // Binding here rather than on the thread makes `_port` known before the constructor returns,
    // so `Url` works at once. A failed bind throws before any thread exists to be joined.
    _port = s.bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        throw std::runtime_error("cannot bind a loopback port for the test server");
    _thread = ServeInBackground(s);
}

// The order matters: handlers blocked in `WaitForRelease` must be let go first, since the server's
// loop waits for its workers before it returns, and `join` waits for that loop.
HttpTestServer::~HttpTestServer()
{
    Release();
    _server->stop();
    _thread.join();
}

std::string HttpTestServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
}

// The flag is set under the mutex so that a waiter between its check and its sleep cannot miss the
// notification. It is never cleared, so handlers that come later do not wait at all.
void HttpTestServer::Release()
{
    {
        std::lock_guard lock(_mutex);
        _isReleased = true;
    }
    _released.notify_all();
}

void HttpTestServer::WaitForRelease()
{
    // Counted before the wait begins, so a test can poll `WaitingCount` to learn that a handler
    // has got this far.
    ++_waiting;
    std::unique_lock lock(_mutex);
    // Bounded so that a test that forgets the release cannot hang the run.
    _released.wait_for(lock, std::chrono::seconds(60), [this] { return _isReleased; });
    --_waiting;
}

// 7 is odd, so each run of 256 bytes holds every value once, and `i / 256` shifts each run by one:
// byte 0 is 0 and byte 256 is (1792 + 1) & 0xFF = 1. Data displaced by a whole run therefore does
// not compare equal.
std::string HttpTestServer::PatternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

std::string HttpTestServer::BinaryBody()
{
    // The explicit length keeps the zero bytes; without it the string would end at the first one
    // and be empty.
    return std::string("\0\x01\x7f\x80\xff\r\n\0end", 11);
}

// The thread holds a reference to `server`, so the caller must keep the server alive until it has
// called `stop` and joined the returned thread.
std::thread ServeInBackground(httplib::Server& server)
{
    // Shared with the thread, which outlives this call.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // `ended` covers a loop that returns before this function has seen it running; without it the
    // wait below would never finish.
    std::thread thread(
        [&server, ended]
        {
            server.listen_after_bind();
            *ended = true;
        });
    // The socket already listens (connections wait in its backlog), but `stop` only takes
    // effect once the loop runs: a test shorter than the thread's start would leave it
    // serving forever.
    while (!server.is_running() && !*ended)
        std::this_thread::yield();
    return thread;
}

int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and `getsockname` then reads the choice back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Checks `done` before each poll, so a condition that already holds costs no poll, and once more
// after the last one, so its effect still counts.
bool PumpUntil(const std::function<bool()>& done, int maxPolls)
{
    for (int i = 0; i < maxPolls; ++i)
    {
        if (done())
            return true;
        engine::WebRequest::PollAll();
        engine::WebRequest::WaitForNetwork(5);
    }
    return done();
}

// gtest calls this before it destroys the fixture, so the client connections are closed by the
// time the destructor of `server` stops and joins.
void WebRequestTest::TearDown()
{
    // Closes the client side of every connection, so the server's workers end at once.
    engine::WebRequest::ShutdownAll();
}

} // namespace testing_support
