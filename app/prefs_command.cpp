#include "app/prefs_command.h"

#include "app/data_folder.h"
#include "engine/store/prefs.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace app
{
namespace
{
nlohmann::ordered_json ToJson(const engine::Prefs::Value& value)
{
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const float* f = std::get_if<float>(&value))
    {
        if (!std::isfinite(*f))
            return nullptr; // JSON has no NaN or infinity
        return *f;
    }
    return std::get<std::string>(value);
}

/// JSON text of `json`; bytes of keys or texts that are not UTF-8 (written by another program,
/// or by `prefs set`) print as U+FFFD instead of stopping the dump.
std::string PrintJson(const nlohmann::ordered_json& json, int indent)
{
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/// Stores `text` as the type asked for, or the narrowest type that reads it whole.
bool Store(const std::string& key, const std::string& text, const std::string& type, std::ostream& err)
{
    const char* end = text.data() + text.size();
    if (type == "int" || type.empty())
    {
        int i = 0;
        auto [p, ec] = std::from_chars(text.data(), end, i);
        if (ec == std::errc{} && p == end)
        {
            engine::Prefs::SetInt(key, i);
            return true;
        }
        if (type == "int")
        {
            err << "kelvaro: '" << text << "' is not a 32-bit integer\n";
            return false;
        }
    }
    if (type == "float" || type.empty())
    {
        float f = 0.0f;
        auto [p, ec] = std::from_chars(text.data(), end, f);
        // NaN and infinity are no setting the game writes, and JSON cannot show them: with
        // no type asked for they are text.
        if (ec == std::errc{} && p == end && std::isfinite(f))
        {
            engine::Prefs::SetFloat(key, f);
            return true;
        }
        if (type == "float")
        {
            err << "kelvaro: '" << text << "' is not a finite number\n";
            return false;
        }
    }
    engine::Prefs::SetString(key, text);
    return true;
}
} // namespace

int RunPrefsCommand(const Options& options, std::ostream& out, std::ostream& err)
{
    const std::string& action = options.prefsAction;
    if (action == "dump" || action == "get")
    {
        // Reading changes nothing: a folder the user may only read (or none at all) is read
        // as it stands, beside a running game too.
        const auto dir = DataFolderToRead(options.dataDir, err);
        if (!dir)
            return 1;
        std::string error;
        const auto entries = engine::Prefs::ReadStored(*dir, error);
        if (!entries)
        {
            err << "kelvaro: cannot read the stored settings in " << dir->string() << ": " << error << "\n";
            return 1;
        }
        if (action == "dump")
        {
            nlohmann::ordered_json all = nlohmann::ordered_json::object();
            for (const auto& entry : *entries)
                all[entry.key] = ToJson(entry.value);
            out << PrintJson(all, 2) << "\n";
            return 0;
        }
        for (const auto& entry : *entries)
            if (entry.key == options.prefsArgs[0])
            {
                out << PrintJson(ToJson(entry.value), -1) << "\n";
                return 0;
            }
        err << "kelvaro: no stored setting '" << options.prefsArgs[0] << "'\n";
        return 1;
    }

    const auto dir = PrepareDataFolder(options.dataDir, err);
    if (!dir)
        return 1;
    // A change would be overwritten by a running game's own writes, so it needs the folder
    // to itself.
    const std::unique_ptr<DataFolderLock> lock = DataFolderLock::Acquire(*dir, err);
    if (!lock)
        return 1;
    if (!engine::Prefs::Open(*dir))
    {
        err << "kelvaro: cannot open the stored settings in " << dir->string() << "\n";
        return 1;
    }

    int code = 0;
    if (action == "set")
    {
        code = Store(options.prefsArgs[0], options.prefsArgs[1], options.prefsType, err) ? 0 : 2;
    }
    else if (action == "delete")
    {
        engine::Prefs::DeleteKey(options.prefsArgs[0]);
    }

    if (!engine::Prefs::Save())
    {
        err << "kelvaro: the stored settings could not be written\n";
        code = 1;
    }
    engine::Prefs::Close();
    return code;
}

} // namespace app
