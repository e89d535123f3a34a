#include "gamesdk/post_scheduler.h"

#include "engine/core/file_io.h"
#include "engine/resources/resources.h"
#include "engine/sched/worker_threads.h"
#include "engine/store/prefs.h"
#include "foundation/utf8_text.h"
#include "gamesdk/cipher.h"
#include "gamesdk/key.h"
#include "gamesdk/sdk_json.h"
#include "gamesdk/sdk_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace GameSdk
{
namespace
{
/// The sequence number before the ">", or 0 when it is not a decimal number.
int ParseSequence(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return 0;
    return value;
}

std::string_view TrimAscii(std::string_view s)
{
    const auto isSpace = [](char c)
    { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string ErrnoText()
{
    return std::strerror(errno);
}

/// Writes all of `text` and pushes it to the system (and to the disk when `sync`); false on
/// any failure.
bool WriteAll(std::FILE* file, const std::string& text, bool sync = false)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
           (!sync || ::fsync(fileno(file)) == 0);
}

/// Bytes of a damaged line shown in its error: enough to find it in the file.
constexpr std::size_t SHOWN_DAMAGE_BYTES = 80;

/// "pn" of the protocols the game sends: 19, 45, 105, 103, 59 and 104.
constexpr int LOWEST_SERIAL = 1;
constexpr int HIGHEST_SERIAL = 6;
} // namespace

std::string PostScheduler::ReportProblem(std::string_view json)
{
    const auto reports = ParseReceivedJson<nlohmann::json>(json);
    if (!reports.is_array())
        return "not a JSON array";
    if (reports.size() != 1 || !reports[0].is_object())
        return "not one report";
    const nlohmann::json& report = reports[0];
    const auto pn = report.find(Key::LogSerial);
    if (pn == report.end() || !pn->is_number_integer() || pn->get<std::int64_t>() < LOWEST_SERIAL ||
        pn->get<std::int64_t>() > HIGHEST_SERIAL)
        return "no known \"pn\"";
    const auto ct = report.find(Key::DateTime);
    if (ct == report.end() || !ct->is_string())
        return "no \"ct\"";
    return {};
}

PostScheduler::PostScheduler(PostTransport& transport, StartOfRunProtocols protocols)
    : mTransport(transport), mProtocols(std::move(protocols))
{
    mScheduleCount = engine::Prefs::GetInt(Key::PrefScheduledCount, 0);
    mPostedCount = engine::Prefs::GetInt(Key::PrefPostedCount, 0);
    mRefusedSeq = engine::Prefs::GetInt(Key::PrefRefusedSeq, 0);
    mRefusedTries = engine::Prefs::GetInt(Key::PrefRefusedTries, 0);
    SdkLog::Info(
        [&]
        {
            return std::string("PostScheduler.Init: mUploaded19=") + SdkLog::Flag(mUploaded19) +
                   " mScheduleCount=" + std::to_string(mScheduleCount) +
                   " mPostedCount=" + std::to_string(mPostedCount);
        });
    mFilePath = engine::AppPaths::PersistentDataPath() / DataFileName;
    // Without threads (the browser) the file is read here and each write is done when it is
    // handed over: the same jobs in the same order, one at a time, on the main thread.
    if (engine::WorkerThreadsAvailable())
        mWorker = std::thread([this] { RunFileWorker(); });
    else
    {
        ReadFile();
        mRead.store(true, std::memory_order_release);
    }
}

PostScheduler::~PostScheduler()
{
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mJobReady.notify_all();
    if (mWorker.joinable())
        mWorker.join();
    if (mFileStream)
    {
        std::fclose(mFileStream);
        mFileStream = nullptr;
    }
}

// --- The file worker ----------------------------------------------------------------------

void PostScheduler::RunFileWorker()
{
    ReadFile();
    mNearlyFull.store(engine::IsNearlyFull(mFilePath), std::memory_order_release);
    {
        std::lock_guard lock(mMutex);
        mRead.store(true, std::memory_order_release);
    }
    mIdle.notify_all();

    std::unique_lock lock(mMutex);
    for (;;)
    {
        mJobReady.wait(lock, [this] { return mStop || mJob.has_value(); });
        if (mJob)
        {
            const WriteJob job = std::move(*mJob);
            lock.unlock();
            SaveFile(job);
            mNearlyFull.store(engine::IsNearlyFull(mFilePath), std::memory_order_release);
            lock.lock();
            mJob.reset();
            mSaving.store(false, std::memory_order_release);
            mIdle.notify_all();
            continue;
        }
        if (mStop)
            return;
    }
}

void PostScheduler::ReadFile()
{
    std::string error;
    std::FILE* in = engine::OpenDataStream(mFilePath, "rb", error);
    if (!in)
    {
        // No file on a first run. Anything else that is no regular file (a FIFO, a link to a
        // device or to a file of the user's) is not read, and the take-over's rewrite puts a
        // file of ours in its place.
        if (error != std::strerror(ENOENT))
            mReadError = "cannot read " + mFilePath.string() + ": " + error;
        return;
    }
    // Line by line in pieces: a line longer than any report keeps only its start, so a damaged
    // file of any size costs no more memory than its real reports.
    StoredLine line;
    bool open = false;
    std::vector<char> buffer(64 * 1024);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    {
        std::string_view chunk(buffer.data(), n);
        while (!chunk.empty())
        {
            const std::size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            line.bytes += piece.size();
            open = true;
            if (!line.overlong)
            {
                if (line.bytes > MaxLineBytes)
                {
                    line.overlong = true;
                    line.text.append(piece.substr(0, SHOWN_DAMAGE_BYTES));
                    line.text.resize(std::min(line.text.size(), SHOWN_DAMAGE_BYTES));
                    line.text.shrink_to_fit();
                }
                else
                    line.text.append(piece);
            }
            if (end == std::string_view::npos)
                break;
            mReadLines.push_back(std::move(line));
            line = StoredLine();
            open = false;
            chunk.remove_prefix(end + 1);
        }
    }
    std::fclose(in);
    if (open)
    {
        mReadLines.push_back(std::move(line));
        mLastLineTerminated = false;
    }
}

void PostScheduler::SaveFile(const WriteJob& job)
{
    std::string error;
    if (job.rewrite)
    {
        // The new file is complete on disk before it replaces the old one, so a kill at any
        // moment leaves one of the two whole.
        if (mFileStream)
        {
            std::fclose(mFileStream);
            mFileStream = nullptr;
        }
        std::filesystem::path temp = mFilePath;
        temp += TempFileSuffix;
        std::error_code ec;
        engine::RemoveIfSpecial(temp); // a link or FIFO left there is not written through
        std::FILE* file = engine::OpenDataStream(temp, "wb", error);
        if (!file)
            error = "cannot create " + temp.string() + ": " + error;
        else
        {
            const bool written = WriteAll(file, job.text) && ::fsync(fileno(file)) == 0;
            if (!written)
                error = "cannot write " + temp.string() + ": " + ErrnoText();
            if (std::fclose(file) != 0 && error.empty())
                error = "cannot write " + temp.string() + ": " + ErrnoText();
            if (error.empty())
                std::filesystem::rename(temp, mFilePath, ec);
            if (ec)
                error = "cannot replace " + mFilePath.string() + ": " + ec.message();
            if (!error.empty())
                std::filesystem::remove(temp, ec);
        }
        if (error.empty())
        {
            mFileStream = engine::OpenDataStream(mFilePath, "ab", error);
            if (!mFileStream)
                error = "cannot open " + mFilePath.string() + ": " + error;
        }
    }
    else if (!mFileStream || !WriteAll(mFileStream, job.text, job.sync))
    {
        error = "cannot append to " + mFilePath.string() + ": " + ErrnoText();
        if (mFileStream)
            std::fclose(mFileStream);
        mFileStream = nullptr;
    }

    mStreamOpen.store(mFileStream != nullptr, std::memory_order_release);
    if (error.empty())
        mDurableCount.store(std::max(mDurableCount.load(std::memory_order_relaxed), job.lastSeq),
                            std::memory_order_release);
    else
    {
        std::lock_guard lock(mMutex);
        mWriteErrors.push_back(std::move(error));
    }
}

bool PostScheduler::WaitForFileWork(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mMutex);
    return mIdle.wait_for(
        lock, timeout,
        [this] { return mRead.load(std::memory_order_acquire) && !mSaving.load(std::memory_order_acquire); });
}

// --- The main thread ------------------------------------------------------------------------

std::string PostScheduler::LineOf(int seq, std::string_view data)
{
    std::string line = std::to_string(seq);
    line += '>';
    line += data;
    line += '\n';
    return line;
}

void PostScheduler::SchedulePostData(std::string data)
{
    mWriteQueue.push_back(std::move(data));
}

void PostScheduler::DoSchedule()
{
    if (!mRead.load(std::memory_order_acquire))
        return;
    // The frame of the take-over hands the worker the rewrite; new reports follow from the
    // next frame on, whatever the worker's speed (so the order of file work never depends on it).
    const bool tookOver = !mTakenOver;
    if (tookOver)
        TakeOverReadLines();
    LogWriteErrors();

    if (!tookOver && !mSaving.load(std::memory_order_acquire))
        WriteWaitingReports(MaxWriteLinesOnce, false);

    if (!mPosting && !mPostQueue.empty())
        Post();
}

void PostScheduler::WriteWaitingReports(std::size_t maxCount, bool sync)
{
    if (mWriteQueue.empty())
        return;
    std::string batch;
    const std::size_t count = std::min(maxCount, mWriteQueue.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        if (mScheduleCount == INT_MAX)
        {
            // No number is left (a damaged file can bring the counter here). The pending
            // reports are numbered again from 1 in queue order and the posted counter starts
            // again from 0, both stored before the file is rewritten with the new numbers,
            // so a kill in between can only send a report twice, never lose one. Not while
            // a post is in flight: its answer names the report by its number.
            if (mPosting)
                break;
            int seq = 0;
            for (PendingReport& report : mPostQueue)
                report.seq = ++seq;
            mScheduleCount = seq;
            mPostedCount = 0;
            engine::Prefs::SetInt(Key::PrefPostedCount, mPostedCount);
            engine::Prefs::SetInt(Key::PrefScheduledCount, mScheduleCount);
            engine::Prefs::Save();
            mStreamOpen.store(false, std::memory_order_release); // the write below rewrites the file
        }
        std::string text = std::move(mWriteQueue.front());
        mWriteQueue.pop_front();
        ++mScheduleCount;
        batch += LineOf(mScheduleCount, text);
        mPostQueue.push_back({mScheduleCount, std::move(text)});
    }
    engine::Prefs::SetInt(Key::PrefScheduledCount, mScheduleCount);
    if (mNearlyFull.load(std::memory_order_acquire) && mPostQueue.size() > NearlyFullReports)
        DropOldestReports();
    WriteLines(std::move(batch), mScheduleCount, sync);
}

void PostScheduler::DropOldestReports()
{
    // The head stays while its post is in flight: its answer names it.
    const std::size_t first = mPosting ? 1 : 0;
    const std::size_t count = mPostQueue.size() - NearlyFullReports;
    mPostQueue.erase(mPostQueue.begin() + static_cast<std::ptrdiff_t>(first),
                     mPostQueue.begin() + static_cast<std::ptrdiff_t>(first + count));
    const int dropped = engine::Prefs::GetInt(Key::PrefDroppedCount, 0);
    engine::Prefs::SetInt(Key::PrefDroppedCount, dropped > INT_MAX - static_cast<int>(count)
                                                     ? INT_MAX
                                                     : dropped + static_cast<int>(count));
    SdkLog::Warning(
        [&]
        {
            return "PostScheduler: the disk is nearly full; the " + std::to_string(count) +
                   " oldest report(s) waiting were dropped (" +
                   std::to_string(engine::Prefs::GetInt(Key::PrefDroppedCount, 0)) + " in all)";
        });
    // The file is rewritten with the reports kept (it shrinks).
    mStreamOpen.store(false, std::memory_order_release);
}

void PostScheduler::TakeOverReadLines()
{
    mTakenOver = true;
    if (!mReadError.empty())
        SdkLog::Error([&] { return "PostScheduler.ReadFile: " + mReadError; });
    mReadLineCount += static_cast<int>(mReadLines.size());
    std::vector<PendingReport> kept;
    int highest = 0;
    for (std::size_t i = 0; i < mReadLines.size(); ++i)
    {
        const StoredLine& line = mReadLines[i];
        const bool terminated = i + 1 < mReadLines.size() || mLastLineTerminated;
        if (const auto mark = line.text.find('>'); mark != std::string::npos)
            highest = std::max(highest, ParseSequence(std::string_view(line.text).substr(0, mark)));
        HandleDataLine(line, terminated, kept);
    }
    mReadLines.clear();
    mReadLines.shrink_to_fit();

    // Lines are appended in counter order; a file edited by hand is put back in that order,
    // so that the posted counter can follow the queue.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PendingReport& a, const PendingReport& b) { return a.seq < b.seq; });
    // Two pending lines under one number (a damaged or edited file) would both count as posted
    // once the first is: the pending reports then take consecutive numbers above the posted
    // counter, in this order (from 1, with the counter back at 0 and stored first, when there
    // is no room above it).
    const auto sameNumber = [](const PendingReport& a, const PendingReport& b) { return a.seq == b.seq; };
    if (std::adjacent_find(kept.begin(), kept.end(), sameNumber) != kept.end())
    {
        if (mPostedCount > INT_MAX - static_cast<int>(kept.size()))
        {
            mPostedCount = 0;
            engine::Prefs::SetInt(Key::PrefPostedCount, mPostedCount);
            engine::Prefs::Save();
        }
        int seq = mPostedCount;
        for (PendingReport& report : kept)
            report.seq = ++seq;
        highest = std::max(highest, seq);
    }
    // A counter write lost in a kill must not let new reports reuse numbers of the file.
    if (highest > mScheduleCount)
    {
        mScheduleCount = highest;
        engine::Prefs::SetInt(Key::PrefScheduledCount, mScheduleCount);
    }
    for (PendingReport& report : kept)
        mPostQueue.push_back(std::move(report));
    // Reports scheduled while the file was read are not numbered yet: they follow these.
    // The file is rewritten to hold exactly the pending reports.
    mStreamOpen.store(false, std::memory_order_release);
    WriteLines({}, 0);
}

bool PostScheduler::HandleDataLine(const StoredLine& stored, bool terminated,
                                   std::vector<PendingReport>& kept)
{
    const std::string& line = stored.text;
    const auto mark = line.find('>');
    if (mark == std::string::npos && !stored.overlong)
        return false;
    const int seq = mark == std::string::npos ? 0 : ParseSequence(std::string_view(line).substr(0, mark));
    if (mPostedCount >= seq)
        return false; // posted already (or no number: treated as posted)

    const auto dropDamaged = [&](const char* why)
    {
        SdkLog::Error(
            [&]
            {
                return "PostScheduler.HandleDataLine: damaged line dropped (" + std::string(why) + ", " +
                       std::to_string(stored.bytes) + " bytes): " + line.substr(0, SHOWN_DAMAGE_BYTES);
            });
        return false;
    };
    if (stored.overlong)
        return dropDamaged("longer than any report");

    const std::string_view data = TrimAscii(std::string_view(line).substr(mark + 1));
    bool complete = false;
    if (!data.empty() && data.back() == ']')
    {
        if (data.front() != '[')
            return dropDamaged("not a JSON array");
        if (const std::string problem = ReportProblem(data); !problem.empty())
            return dropDamaged(problem.c_str());
        complete = true;
    }
    else if (Cipher::IsBase64OfDesBlocks(data))
    {
        // Any Base64 text cut at a group boundary can still be whole blocks; the last line
        // without its line feed is where a kill cuts. With a usable key every line must
        // decrypt; one that does not is damage unless a kill can have cut it.
        // Without a usable key (a configuration error, reported as such) nothing can be told
        // apart, and every whole line is kept.
        if (!Cipher::DesKeyProblem(mTransport.DesKey()).empty())
            complete = terminated;
        else if (Decrypts(data))
        {
            const std::string problem = ReportProblem(Cipher::GetString(
                Cipher::DecryptDES(Cipher::BytesFromBase64String(data), mTransport.DesKey())));
            if (!problem.empty())
                return dropDamaged(problem.c_str());
            complete = true;
        }
        else if (terminated)
            return dropDamaged("not whole encrypted blocks under the key");
    }
    if (!complete)
    {
        SdkLog::Warning([&] { return "PostScheduler.HandleDataLine: broken line: " + line; });
        return false;
    }
    kept.push_back({seq, std::string(data)});
    return true;
}

bool PostScheduler::Decrypts(std::string_view data) const
{
    return !Cipher::DecryptDES(Cipher::BytesFromBase64String(data), mTransport.DesKey()).empty();
}

void PostScheduler::WriteLines(std::string lines, int lastSeq, bool sync)
{
    WriteJob job{std::move(lines), false, lastSeq, sync};
    if (!mStreamOpen.load(std::memory_order_acquire))
    {
        // No open file (start-up, or the last write failed): the file is rewritten with every
        // report still pending, so nothing that an earlier failure kept out of it is lost.
        job.rewrite = true;
        job.text.clear();
        for (const PendingReport& report : mPostQueue)
        {
            job.text += LineOf(report.seq, report.text);
            job.lastSeq = std::max(job.lastSeq, report.seq);
        }
    }
    else if (job.text.empty())
        return;
    if (!engine::WorkerThreadsAvailable())
    {
        SaveFile(job);
        return;
    }
    mSaving.store(true, std::memory_order_release);
    {
        std::lock_guard lock(mMutex);
        mJob = std::move(job);
    }
    mJobReady.notify_one();
}

void PostScheduler::LogWriteErrors()
{
    std::vector<std::string> errors;
    {
        std::lock_guard lock(mMutex);
        if (mWriteErrors.empty())
            return;
        errors.swap(mWriteErrors);
    }
    // The reports stay in memory and are posted in this run; the next write tries the file again.
    for (const std::string& error : errors)
        SdkLog::Warning([&] { return "PostScheduler.WriteLines: " + error; });
}

void PostScheduler::Post()
{
    mPosting = true;
    const PendingReport& head = mPostQueue.front();
    SdkLog::Info([&] { return "PostScheduler.Post: " + head.text; });
    const int seq = head.seq;
    mTransport.PostData(head.text, [this, seq](const std::optional<std::string>& posted, bool refused)
                        { OnPosted(seq, posted, refused); });
}

void PostScheduler::OnPosted(int seq, const std::optional<std::string>& posted, bool refused)
{
    mPosting = false;
    if (mPostQueue.empty() || mPostQueue.front().seq != seq)
        return;
    if (posted && mPostQueue.front().text == *posted)
    {
        mPostQueue.pop_front();
        // Queue numbers only grow, so everything numbered up to this one is delivered.
        mPostedCount = std::max(mPostedCount, seq);
        engine::Prefs::SetInt(Key::PrefPostedCount, mPostedCount);
    }
    else if (refused)
        OnRefused(seq);
}

void PostScheduler::OnRefused(int seq)
{
    mRefusedTries = mRefusedSeq == seq ? mRefusedTries + 1 : 1;
    mRefusedSeq = seq;
    if (mRefusedTries >= MaxRefusals)
    {
        const std::string text = std::move(mPostQueue.front().text);
        mPostQueue.pop_front();
        mPostedCount = std::max(mPostedCount, seq);
        engine::Prefs::SetInt(Key::PrefPostedCount, mPostedCount);
        engine::Prefs::SetInt(Key::PrefSetAsideCount, engine::Prefs::GetInt(Key::PrefSetAsideCount, 0) + 1);
        SdkLog::Error(
            [&]
            {
                return "PostScheduler: report " + std::to_string(seq) + " refused by the server " +
                       std::to_string(mRefusedTries) +
                       " times in a row, set aside: " + text.substr(0, SHOWN_DAMAGE_BYTES);
            });
        mRefusedSeq = 0;
        mRefusedTries = 0;
    }
    engine::Prefs::SetInt(Key::PrefRefusedSeq, mRefusedSeq);
    engine::Prefs::SetInt(Key::PrefRefusedTries, mRefusedTries);
}

void PostScheduler::WaitForWorker()
{
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return !mSaving.load(std::memory_order_acquire); });
}

void PostScheduler::CloseFileStream()
{
    // Reports scheduled in the last frames are still waiting for their batch: they go to the
    // file, all of them and synced, before it closes, so a normal exit loses none.
    WaitForWorker();
    if (!mWriteQueue.empty())
    {
        {
            std::unique_lock lock(mMutex);
            mIdle.wait(lock, [this] { return mRead.load(std::memory_order_acquire); });
        }
        if (!mTakenOver)
        {
            TakeOverReadLines();
            WaitForWorker();
        }
        WriteWaitingReports(mWriteQueue.size(), true);
        WaitForWorker();
        LogWriteErrors();
    }
    if (mFileStream)
    {
        std::fflush(mFileStream);
        ::fsync(fileno(mFileStream));
        std::fclose(mFileStream);
        mFileStream = nullptr;
    }
    mStreamOpen.store(false, std::memory_order_release);
}

void PostScheduler::CheckSpecialProtocols()
{
    // A queue whose owner builds no protocols (the bare SDK core) leaves their flags alone.
    if (!mProtocols.retention104 && !mProtocols.protocol19 && !mProtocols.protocol45)
        return;
    if (!mUploaded104)
    {
        if (mProtocols.retention104)
            mProtocols.retention104();
        mUploaded104 = true;
    }
    if (!mUploaded19)
    {
        if (mProtocols.protocol19)
            mProtocols.protocol19();
        mUploaded19 = true;
    }
    if (engine::Prefs::GetInt(Key::PrefNeedUpload45, 0) == 1 && mUploaded19)
    {
        if (mProtocols.protocol45)
            mProtocols.protocol45(engine::Prefs::GetString(Key::PrefAppsFlyerData));
        engine::Prefs::SetInt(Key::PrefNeedUpload45, 0);
    }
}

} // namespace GameSdk
