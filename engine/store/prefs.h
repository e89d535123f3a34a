/** @file
 * Stored settings: the engine's persistent key-value store of 32-bit integers, 32-bit floats
 * and strings, kept in SQLite (WAL) in the app's data folder.
 *
 * Reads and writes go to an in-memory table; the writes of a frame are committed to SQLite
 * in one transaction at the end of that frame (`CommitFrame`, called by the engine loop), and
 * at pause and quit (`Save`). A kill at any moment loses at most the frame in progress.
 */
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine
{

class Prefs
{
public:
    using Value = std::variant<int, float, std::string>;

    struct Entry
    {
        std::string key;
        Value value;
    };

    /// File name of the store inside the data folder.
    static constexpr const char* FILE_NAME = "prefs.sqlite";

    /// Opens (or creates) the store in `dataDir`. A damaged file is moved aside, an error is
    /// logged and a fresh store is started. Returns false when the folder cannot hold a store.
    static bool Open(const std::filesystem::path& dataDir);
    /// Commits pending writes and closes the store; later reads see defaults.
    static void Close();
    static bool IsOpen();

    /// A getter answers `defaultValue` when the key is missing or holds another type.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static std::optional<Value> Get(std::string_view key);

    /// Every stored setting, ordered by key.
    static std::vector<Entry> All();

    /// Commits the writes made since the last commit (end of frame) in one transaction. A
    /// refused write (disk full, read-only, locked) is logged and retried at the next commit.
    static void CommitFrame();
    /// Commits now (pause, quit, or an explicit save by the game), waiting briefly for a
    /// store locked by another process. True when every change is on disk.
    static bool Save();
    /// True when writes wait for the next commit.
    static bool HasPendingWrites();

    /// Every setting stored in `dataDir`, ordered by key, read without opening the store for
    /// writing and without changing anything there: a folder without a store has none; a
    /// folder the user may only read is read too. None, with the reason in `error`, when the
    /// store cannot be read (unreadable values are left out, as `Open` leaves them).
    static std::optional<std::vector<Entry>> ReadStored(const std::filesystem::path& dataDir,
                                                        std::string& error);
};

} // namespace engine
