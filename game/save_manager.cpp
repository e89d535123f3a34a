/** @file
 * The saved board: the shared record map, its stored form and its write schedule.
 */
#include "game/save_manager.h"

#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "game/board_codec.h"
#include "gamesdk/cipher.h"

#include <stdexcept>

namespace game
{

// BoxDataDict -------------------------------------------------------------------------------

std::size_t BoxDataDict::IndexOf(std::string_view id) const
{
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].first == id)
            return i;
    return NONE;
}

bool BoxDataDict::Add(const std::string& id, std::shared_ptr<BoxData> record)
{
    if (ContainsKey(id))
        return false;
    _entries.emplace_back(id, std::move(record));
    return true;
}

bool BoxDataDict::Remove(std::string_view id)
{
    const std::size_t i = IndexOf(id);
    if (i == NONE)
        return false;
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

std::shared_ptr<BoxData> BoxDataDict::Find(std::string_view id) const
{
    const std::size_t i = IndexOf(id);
    return i == NONE ? nullptr : _entries[i].second;
}

// SaveManager -------------------------------------------------------------------------------

void SaveManager::Awake()
{
    sInstance = this;
    RegisterMethod("SaveBoxData", &SaveManager::SaveBoxData);
    InvokeRepeating("SaveBoxData", FIRST_SAVE_DELAY, SAVE_INTERVAL);
}

void SaveManager::OnDestroy()
{
    if (sInstance.Get() == this)
        sInstance.Reset();
}

bool SaveManager::LoadSavedBoxData(const LoadSaveBoxFn& loadSaveBox)
{
    if (!loadSaveBox)
        throw std::logic_error("SaveManager.LoadSavedBoxData needs the level's rebuild call");
    const std::string stored = engine::Prefs::GetString(SAVE_NAME);
    if (stored.empty())
    {
        SavedBoxDict.Clear();
        return false;
    }

    const auto bytes = GameSdk::Cipher::TryBytesFromBase64String(stored);
    if (!bytes)
    {
        // Not ours to delete: the value stays until the next write replaces it. The map in
        // memory stays as it was; its records (if any) are in play already, so nothing is
        // rebuilt twice.
        engine::DebugLog::LogError(std::string("Saved board under ") + SAVE_NAME +
                                   " is not Base64; starting without it");
        return false;
    }

    const auto records = BoardCodec::Decode(*bytes);
    if (!records)
    {
        engine::DebugLog::LogWarning(std::string("Unable to deserialize data for key, deleting: ") +
                                     SAVE_NAME);
        engine::Prefs::DeleteKey(SAVE_NAME);
        SavedBoxDict.Clear();
        return false;
    }

    SavedBoxDict.Clear();
    for (const auto& [key, record] : *records)
    {
        if (key.empty())
        {
            // A record without an id could never be removed again: it would come back on
            // every start.
            engine::DebugLog::LogWarning("Saved board record without an id skipped");
            continue;
        }
        auto shared = std::make_shared<BoxData>(record);
        // The fruit removes its record by its own id: make sure that is the key it is under.
        shared->id = key;
        SavedBoxDict.Add(key, std::move(shared));
    }
    if (SavedBoxDict.Empty())
        return false;

    // The rebuild may add or remove records (a rebuilt fruit enters the board): hand over a
    // stable list.
    const BoxDataDict toLoad = SavedBoxDict;
    bool rebuilt = false;
    bool dropped = false;
    for (const auto& [key, record] : toLoad)
    {
        if (loadSaveBox(record))
        {
            rebuilt = true;
            continue;
        }
        // A record no fruit holds would be written back every 5 s and refused again at every
        // start; only the refused record itself goes (the rebuild may have reused its id).
        if (SavedBoxDict.Find(key) == record)
            dropped = SavedBoxDict.Remove(key) || dropped;
    }
    if (dropped)
        SaveBoxData();
    return rebuilt;
}

void SaveManager::SaveBoxData()
{
    BoxRecords records;
    records.reserve(SavedBoxDict.Count());
    for (const auto& [key, record] : SavedBoxDict)
        records.emplace_back(key, *record);
    engine::Prefs::SetString(SAVE_NAME, GameSdk::Cipher::BytesToBase64String(BoardCodec::Encode(records)));
}

void SaveManager::AddBoxData(const std::shared_ptr<BoxData>& boxData)
{
    if (!boxData || boxData->id.empty())
        return;
    if (SavedBoxDict.Add(boxData->id, boxData))
        SaveBoxData();
}

void SaveManager::RemoveBoxData(const std::shared_ptr<BoxData>& boxData)
{
    if (!boxData || boxData->id.empty())
        return;
    if (SavedBoxDict.Remove(boxData->id))
        SaveBoxData();
}

void SaveManager::ClearAllBoxData()
{
    SavedBoxDict.Clear();
    SaveBoxData();
}

} // namespace game
