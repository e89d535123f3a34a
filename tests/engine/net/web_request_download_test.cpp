/** @file
 * Downloads into files and progress: the target only ever holds a complete body, partial
 * files never outlive their request.
 */
#include "engine/net/web_request.h"
#include "tests/engine/net/web_request_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{

using engine::WebRequest;
using engine::WebRequestResult;
using testing_support::HttpTestServer;
using testing_support::PumpUntil;
using testing_support::WebRequestTest;

namespace fs = std::filesystem;

// Reads raw bytes through the stream buffer, so whitespace and NUL bytes survive. A file that
// cannot be opened gives an empty string rather than an error, so existence needs its own check
// wherever an empty file would be a valid result.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the text is in place before a
// request starts. The parent folder must already exist, since an `ofstream` creates none.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The suffix goes after the whole name, extension included: "data.bin" becomes "data.bin" plus the
// suffix, in the same folder as the target.
fs::path Partial(const fs::path& target)
{
    return fs::path(target.string() + WebRequest::PARTIAL_SUFFIX);
}

TEST_F(WebRequestTest, DownloadWritesTheBodyIntoTheFileAndCreatesFolders)
{
    testing_support::TempDir dir;
    // Neither "cache" nor "bundles" exists in the fresh folder, so the download has to create both
    // levels.
    const fs::path target = dir / "cache/bundles/level.bin";
    auto request = WebRequest::Get(server.Url("/file"));
    request->SetDownloadFile(target);
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));

    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    // The pattern is 100 * 1024 + 7 = 102407 bytes long, so a lost, repeated or shifted block
    // shows up as a difference.
    EXPECT_EQ(ReadFile(target), HttpTestServer::PatternBytes(HttpTestServer::FILE_SIZE));
    EXPECT_FALSE(fs::exists(Partial(target)));
    EXPECT_TRUE(request->Body().empty()) << "the body went to the file";
    EXPECT_EQ(request->DownloadedBytes(), HttpTestServer::FILE_SIZE);
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, DownloadReplacesAnExistingFileOnlyOnSuccess)
{
    struct DownloadCase
    {
        const char* path;
        WebRequestResult result;
        bool replaced;
        const char* body; // kept in memory
    };
    // The first entry spells out its type because the loop deduces the list's element type from
    // it; the bare braces after it then convert to that type.
    for (const DownloadCase& c : {DownloadCase{"/file", WebRequestResult::Success, true, ""},
                                  {"/status/404", WebRequestResult::ProtocolError, false, "status 404"},
                                  {"/status/500", WebRequestResult::ProtocolError, false, "status 500"}})
    {
        SCOPED_TRACE(c.path);
        testing_support::TempDir dir;
        const fs::path target = dir / "data.bin";
        WriteFile(target, "old copy");
        auto request = WebRequest::Get(server.Url(c.path));
        request->SetDownloadFile(target);
        request->Send();
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), c.result);
        // The old text is the marker: after a 404 the target must still read "old copy", while
        // after "/file" it holds the pattern.
        EXPECT_EQ(ReadFile(target) != "old copy", c.replaced);
        EXPECT_EQ(request->Text(), c.body) << "an error page stays readable and out of the file";
        EXPECT_FALSE(fs::exists(Partial(target)));
    }
}

// Echoing an empty POST gives a 200 without a single body byte. The target must appear all the
// same, so its creation cannot hang on a first chunk of data arriving.
TEST_F(WebRequestTest, EmptySuccessfulDownloadMakesAnEmptyFile)
{
    testing_support::TempDir dir;
    const fs::path target = dir / "empty.bin";
    auto request = WebRequest::Post(server.Url("/echo"), "");
    request->SetDownloadFile(target);
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    // Fatal, because `file_size` throws when the file is missing.
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(WebRequestTest, ProgressFollowsTheBodyAndAbortRemovesThePartialFile)
{
    testing_support::TempDir dir;
    const fs::path target = dir / "stream.bin";
    auto request = WebRequest::Get(server.Url("/stream"));
    request->SetDownloadFile(target);
    int calls = 0;
    request->Send([&](WebRequest&) { ++calls; });

    // The server sends the first half and then holds the rest.
    ASSERT_TRUE(PumpUntil([&] { return request->DownloadProgress() >= 0.5f; }));
    // Half of 65536 is 32768 bytes, and the total is known from the Content-Length, so the
    // progress stands at exactly 0.5 until the release.
    EXPECT_EQ(request->DownloadedBytes(), HttpTestServer::STREAM_SIZE / 2);
    EXPECT_FALSE(request->IsDone());
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.5f);
    EXPECT_TRUE(fs::exists(Partial(target)));
    EXPECT_FALSE(fs::exists(target)) << "nothing at the target before the body is complete";

    // `Abort` sets the result and removes the partial file before it returns. Only the callback is
    // left for the next `PollAll`.
    request->Abort();
    EXPECT_EQ(request->Result(), WebRequestResult::Aborted);
    EXPECT_FALSE(fs::exists(Partial(target)));
    EXPECT_FALSE(fs::exists(target));
    WebRequest::PollAll();
    EXPECT_EQ(calls, 1);
    server.Release();
}

TEST_F(WebRequestTest, ProgressReachesOneWhenTheRestArrives)
{
    auto request = WebRequest::Get(server.Url("/stream"));
    request->Send();
    // The server holds the second half until `Release`, so the request cannot finish between this
    // wait and the two range checks below.
    ASSERT_TRUE(PumpUntil([&] { return request->DownloadedBytes() >= HttpTestServer::STREAM_SIZE / 2; }));
    EXPECT_GT(request->DownloadProgress(), 0.0f);
    EXPECT_LT(request->DownloadProgress(), 1.0f);
    server.Release();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 1.0f);
    EXPECT_EQ(request->Text(), HttpTestServer::PatternBytes(HttpTestServer::STREAM_SIZE));
}

TEST_F(WebRequestTest, TimeLimitDuringADownloadRemovesThePartialFile)
{
    testing_support::TempDir dir;
    const fs::path target = dir / "stream.bin";
    // An earlier copy at the target shows that a download cut short leaves it alone, just as an
    // HTTP error does.
    WriteFile(target, "old copy");
    auto request = WebRequest::Get(server.Url("/stream"));
    request->SetDownloadFile(target);
    request->SetTimeout(1);
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    // The limit strikes in the middle of the body, so the status stays readable although the
    // result is a connection error. A limit that strikes before the headers leaves the code at 0.
    EXPECT_EQ(request->ResponseCode(), 200) << "the headers had arrived";
    EXPECT_TRUE(request->IsNetworkError());
    // `rfind` with position 0 tests for a prefix; the rest of the message may vary.
    EXPECT_EQ(request->Error().rfind("Request timeout", 0), 0u) << request->Error();
    EXPECT_FALSE(fs::exists(Partial(target)));
    EXPECT_EQ(ReadFile(target), "old copy");
    server.Release();
}

TEST_F(WebRequestTest, UnwritableDownloadFileIsADataProcessingError)
{
    testing_support::TempDir dir;
    WriteFile(dir / "plain_file", "x");
    // No folder can be created at "plain_file" and no file opened below it, so the failure is
    // local while the server itself answers normally.
    const fs::path target = dir / "plain_file/inside.bin"; // a folder that is a file
    auto request = WebRequest::Get(server.Url("/file"));
    request->SetDownloadFile(target);
    request->Send();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    EXPECT_TRUE(request->IsNetworkError()) << "a failure, never reported as success";
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->Error().rfind("Cannot write download file", 0), 0u) << request->Error();
    EXPECT_EQ(ReadFile(dir / "plain_file"), "x");
}

} // namespace
