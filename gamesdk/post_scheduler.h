/** @file
 * `PostScheduler`: the persistent report queue. Every request text goes first into the queue
 * file "post_datas.txt" of the persistent data folder (one line per report: sequence number,
 * ">", the text), then to the statistics server, one post at a time, head first, until the
 * server confirms it. Reports survive restarts and are delivered at least once, in order.
 *
 * Phases: reading (the file worker reads the file; reports wait in memory), taking over (the
 * first frame after the read: pending lines go to the front of the post queue in file order
 * and the file is rewritten to hold only them), running (each frame moves up to
 * `MaxWriteLinesOnce` new reports to the file and keeps one post in flight).
 *
 * Counters keep file and server apart across restarts: each line carries the scheduled
 * counter, and the posted counter follows the confirmed reports in queue order, so at the next
 * start every line numbered at or below the posted counter is known to be delivered.
 *
 * Damage: a stored line the game could never have written (longer than any report, Base64
 * that does not decrypt under the key, or a text that is not what the game posts: a
 * one-element JSON array of an object with a known "pn" and a "ct" text) would be retried
 * for ever and hold up every report behind it; at take-over it is dropped with an error. A
 * line the game wrote is never dropped: no longer report is queued at all.
 *
 * Refusals: a report that the server itself refuses (400, 413, 415, 422) `MaxRefusals` times
 * in a row, counted across runs, is set aside with an error: it leaves the head as if posted
 * (the posted counter passes it), and "game_sdk_set_aside_count" grows. One report the server
 * will never take thus costs the reports behind it some 50 s of pauses, not the rest of the
 * app's life. Every other failure keeps the report at the head without limit: delivery stays
 * at least once and in order.
 *
 * A nearly full disk: the player's progress in the stored settings goes first. While fewer
 * than 128 KiB are free, the queue keeps its newest `NearlyFullReports` reports waiting,
 * drops the older ones with a warning and counts them in "game_sdk_dropped_count".
 *
 * The queue reaches its owner only through a `PostTransport` (post a text, the DES key) and
 * the `StartOfRunProtocols` the owner supplies.
 *
 * Threads: file reading and writing run on one file worker of the scheduler's own, never on
 * the main thread. The main thread hands it one job at a time (a rewrite or an append) and
 * starts the next only after the worker has flushed the previous one, so the stream has one
 * user at a time. Everything else is main-thread only.
 */
#pragma once

#include "gamesdk/post_transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace GameSdk
{

class PostScheduler
{
public:
    static constexpr const char* DataFileName = "post_datas.txt";
    /// Suffix of the file a rewrite goes into before it is renamed over the queue file.
    static constexpr const char* TempFileSuffix = ".tmp";
    /// New reports written to the file per frame at most.
    static constexpr int MaxWriteLinesOnce = 10;
    /// Bytes of the longest request text queued: the largest report the game builds is
    /// protocol 45 with the longest conversion data taken (256 KiB, up to six times as long
    /// once escaped in JSON, a third longer again in Base64), well under this.
    static constexpr std::size_t MaxLineBytes = std::size_t{4} << 20;
    /// Refusals in a row (each after the 10 s pause) that set a report aside.
    static constexpr int MaxRefusals = 5;
    /// Reports kept waiting while the disk is nearly full; older ones are dropped and counted
    /// ("game_sdk_dropped_count"), so the queue never takes the room of the player's progress.
    static constexpr std::size_t NearlyFullReports = 20;

    /// Why `json` (a request text before encryption) is not a report the game writes; ""
    /// when it is one.
    static std::string ReportProblem(std::string_view json);

    /// Reads the counters and starts reading the queue file in the persistent data folder.
    /// `protocols` are sent by `CheckSpecialProtocols` (none: it sends nothing).
    explicit PostScheduler(PostTransport& transport, StartOfRunProtocols protocols = {});
    /// Waits for a running write, closes the file and ends the file worker.
    ~PostScheduler();
    PostScheduler(const PostScheduler&) = delete;
    PostScheduler& operator=(const PostScheduler&) = delete;

    /// Queues a request text; it reaches the file and the post queue on a following frame.
    void SchedulePostData(std::string data);
    /// The per-frame step: take over the file once it is read, write new reports, post.
    void DoSchedule();
    /// Sends the start-of-run protocols: the first retention 104 and protocol 19 of the run,
    /// then a waiting protocol 45.
    void CheckSpecialProtocols();
    /// The quit step: reports still waiting for their batch are written and synced (the file
    /// read first if it was not yet), then the file is closed.
    void CloseFileStream();

    // --- State, for the SDK and its tests ---
    int ScheduledCount() const { return mScheduleCount; }
    int PostedCount() const { return mPostedCount; }
    /// The file has been read and its lines taken over.
    bool IsTakenOver() const { return mTakenOver; }
    bool IsPosting() const { return mPosting; }
    bool Uploaded19() const { return mUploaded19; }
    /// Reports waiting for the server (the head is the one being posted).
    std::size_t PendingPostCount() const { return mPostQueue.size(); }
    /// Reports scheduled and not yet handed to the file.
    std::size_t WaitingWriteCount() const { return mWriteQueue.size(); }
    /// Lines taken over from the file at start.
    int ReadLineCount() const { return mReadLineCount; }
    const std::filesystem::path& FilePath() const { return mFilePath; }
    /// The highest sequence number whose line has been flushed to the file (any thread).
    int DurableCount() const { return mDurableCount.load(std::memory_order_acquire); }
    /// Waits at most `timeout` until the file has been read and no write is pending.
    bool WaitForFileWork(std::chrono::milliseconds timeout);

private:
    struct PendingReport
    {
        int seq;
        std::string text;
    };
    struct WriteJob
    {
        std::string text;
        bool rewrite;
        int lastSeq;
        bool sync = false; ///< pushed to the disk as well (the last write before quitting)
    };
    /// One line of the file as read: its text, or only the start of one too long for a report.
    struct StoredLine
    {
        std::string text;
        std::size_t bytes = 0;
        bool overlong = false;
    };

    void RunFileWorker();
    void ReadFile();
    void SaveFile(const WriteJob& job);
    /// Keeps the report of a stored line when it is pending and complete; `terminated` is
    /// false for a last line without its line feed (cut by a kill during an append).
    bool HandleDataLine(const StoredLine& line, bool terminated, std::vector<PendingReport>& kept);
    /// Whether stored Base64 text decrypts under the transport's key.
    bool Decrypts(std::string_view data) const;
    void TakeOverReadLines();
    /// Numbers up to `maxCount` waiting reports, moves them to the post queue and hands them
    /// to the file worker as one batch.
    void WriteWaitingReports(std::size_t maxCount, bool sync);
    /// Waits until no write is pending.
    void WaitForWorker();
    /// Hands a batch to the file worker: appended to the open file, or, when no file is
    /// open, the file rewritten with every pending report.
    void WriteLines(std::string lines, int lastSeq, bool sync = false);
    void Post();
    void OnPosted(int seq, const std::optional<std::string>& posted, bool refused);
    /// The head was refused once more: set aside after `MaxRefusals`.
    void OnRefused(int seq);
    /// On a nearly full disk: drops the oldest waiting reports down to `NearlyFullReports`.
    void DropOldestReports();
    void LogWriteErrors();
    static std::string LineOf(int seq, std::string_view data);

    bool mUploaded19 = false;
    bool mUploaded104 = false;
    int mPostedCount = 0;
    int mRefusedSeq = 0;   ///< the head's number while the server refuses it
    int mRefusedTries = 0; ///< refusals of that report in a row
    int mScheduleCount = 0;
    std::filesystem::path mFilePath;
    int mReadLineCount = 0;
    bool mTakenOver = false;
    bool mPosting = false;
    PostTransport& mTransport;
    StartOfRunProtocols mProtocols;
    std::deque<PendingReport> mPostQueue;
    std::deque<std::string> mWriteQueue;

    // Hand-over with the file worker. `mRead` and `mSaving` are published with release and
    // read with acquire: the read lines are complete once `mRead` is seen, and the stream is
    // the worker's while `mSaving` is set.
    std::atomic<bool> mRead{false};
    std::atomic<bool> mSaving{false};
    std::atomic<bool> mStreamOpen{false};
    /// The disk holding the file is nearly full (judged by the worker after each job).
    std::atomic<bool> mNearlyFull{false};
    std::atomic<int> mDurableCount{0};
    std::vector<StoredLine> mReadLines;
    bool mLastLineTerminated = true;
    /// Why the file could not be read (set by the file worker before `mRead`); "" when it
    /// was read or did not exist.
    std::string mReadError;
    std::FILE* mFileStream = nullptr;

    std::thread mWorker;
    std::mutex mMutex;
    std::condition_variable mJobReady;
    std::condition_variable mIdle;
    std::optional<WriteJob> mJob;
    std::vector<std::string> mWriteErrors;
    bool mStop = false;
};

} // namespace GameSdk
