/** @file
 * `SaveManager`: the saved board. Every fruit in play that has entered the saved board owns
 * one `BoxData` record, shared with the map here, so the fruit's per-frame refresh changes
 * what the next write stores. The map goes into stored settings under "save_all_box_data"
 * (the binary remoting stream of `BoardCodec`, in Base64): at once on every add, removal and
 * clear, and every 5 seconds (first 1 second after creation) to catch the movement.
 *
 * At a scene load the running level rebuilds the fruits from the stored map
 * (`LoadSavedBoxData` with the level's rebuild call).
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/box_data.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game
{

/// Records by id, in the order they were added (the order a load rebuilds them in). Records
/// are shared, never copied.
class BoxDataDict
{
public:
    using Entry = std::pair<std::string, std::shared_ptr<BoxData>>;

    /// Adds `id` → `record`; false (nothing changed) when the id is there already.
    bool Add(const std::string& id, std::shared_ptr<BoxData> record);
    /// Removes `id`; false when it was not there.
    bool Remove(std::string_view id);
    bool ContainsKey(std::string_view id) const { return IndexOf(id) != NONE; }
    /// The record of `id`, or nullptr.
    std::shared_ptr<BoxData> Find(std::string_view id) const;
    void Clear() { _entries.clear(); }
    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return _entries.end(); }

private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::size_t IndexOf(std::string_view id) const;

    // A board holds some tens of fruits: a list searched in order beats a hash map here.
    std::vector<Entry> _entries;
};

class SaveManager : public engine::Component
{
public:
    /// The stored-settings key of the saved board (a string).
    static constexpr const char* SAVE_NAME = "save_all_box_data";
    /// Game seconds from creation to the first periodic write, and between writes.
    static constexpr double FIRST_SAVE_DELAY = 1.0;
    static constexpr double SAVE_INTERVAL = 5.0;

    /// Rebuilds one fruit of the saved board (the running level's `LoadSaveBox`); false when
    /// the record cannot be a fruit (a level, position or rotation no fruit can have).
    using LoadSaveBoxFn = std::function<bool(const std::shared_ptr<BoxData>&)>;

    /// The live component of the scene, set at its creation.
    static inline engine::Handle<SaveManager> sInstance;
    /// The running scene's `SaveManager` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static SaveManager& Instance()
    {
        if (SaveManager* found = sInstance.Get())
            return *found;
        throw std::logic_error("SaveManager: the running scene has none");
    }
    /// The running scene's `SaveManager`, or nullptr when the scene has none.
    static SaveManager* InstanceIfAny() { return sInstance.Get(); }

    /// Reads the stored board into `SavedBoxDict` and calls `loadSaveBox` for each record in
    /// the map's order; true when at least one fruit was rebuilt. A record the level refuses
    /// leaves the map (and the stored board) at once. A stored value that is not Base64 is
    /// ignored (and kept); one that does not decode is deleted with a warning.
    bool LoadSavedBoxData(const LoadSaveBoxFn& loadSaveBox);
    /// Writes `SavedBoxDict` into stored settings.
    void SaveBoxData();
    /// Adds a record with an id not yet in the map, and writes. Records without an id (or
    /// none at all) are ignored.
    void AddBoxData(const std::shared_ptr<BoxData>& boxData);
    /// Removes the record's id, and writes when something was removed.
    void RemoveBoxData(const std::shared_ptr<BoxData>& boxData);
    /// Empties the map and writes (an empty board is stored, not an absent key).
    void ClearAllBoxData();
    /// A new map with the same ids and the same (shared) records.
    BoxDataDict CloneBoxData() const { return SavedBoxDict; }

    /// The saved board, keyed by record id.
    BoxDataDict SavedBoxDict;

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace game
