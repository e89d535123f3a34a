/*
 * Backs the typed cache of `ResourceManager` with the parts that need no template: the list of
 * clear actions, readable type names, the not-found errors and two JSON loaders. Both loaders
 * fetch their text through the caching `LoadResource`, so the text is kept between calls while the
 * parse is repeated on each one.
 */
#include "foundation/resource_manager.h"

#include "engine/core/received_json.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace foundation
{

std::vector<std::function<void()>>& ResourceManager::sCleaner()
{
    // A function-local static is built on first use, so a cache created during static
    // initialisation of another source file already finds the list ready.
    static std::vector<std::function<void()>> cleaners;
    return cleaners;
}

void ResourceManager::Clear()
{
    // Each action empties its map but stays registered, so later loads refill the same map.
    // Objects still held through a shared_ptr elsewhere outlive the clearing.
    for (const auto& clear : sCleaner())
        clear();
}

std::string ResourceManager::TypeName(const char* mangled)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence `std::free` as the deleter. If it
    // fails, the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drop namespaces, but not those inside template arguments.
    const std::size_t bracket = name.find('<');
    // Searching backwards from the first '<' skips "::" inside template arguments:
    // "a::Box<b::Item>" becomes "Box<b::Item>". Without a bracket the start is npos, which
    // searches the whole name.
    const std::size_t colons = name.rfind("::", bracket);
    if (colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

void ResourceManager::ThrowMissing(std::string_view path, const std::string& typeName)
{
    // Looks only for a dot fourth from the end: "icon.png" is reported as an extension, while
    // "data.json" goes on to the not-found error.
    if (path.size() >= 4 && path[path.size() - 4] == '.')
        throw std::logic_error("path=\"" + std::string(path) + "\" contains file extension.");
    std::string res;
    if (auto file = engine::Resources::Locate(std::string(RES_DIR) + std::string(path), {}))
        res = file->string();
    throw ResourceNotFoundError("path=" + std::string(path) + " expectedType=" + typeName + " res=" + res);
}

nlohmann::ordered_json ResourceManager::LoadSheet(std::string_view name)
{
    const std::string path = std::string(ResourceDef::SHEET_DIR) + std::string(name);
    const auto asset = LoadResource<engine::TextAsset>(path, true, true);
    auto json = engine::ParseReceivedJson<nlohmann::ordered_json>(asset->text);
    // The order matters: `contains` must succeed before `[]`, which on a non-const object would
    // insert a null member for an absent key.
    if (json.is_discarded() || !json.is_object() || !json.contains(ResourceDef::EXCEL_KEY) ||
        !json[ResourceDef::EXCEL_KEY].is_array())
        throw std::logic_error("sheet " + path + " has no \"" + ResourceDef::EXCEL_KEY + "\" array");
    // Moves the rows out of the local document, which saves a deep copy of a large sheet.
    return std::move(json[ResourceDef::EXCEL_KEY]);
}

nlohmann::ordered_json ResourceManager::LoadAnim(std::string_view name)
{
    const std::string path = std::string(ResourceDef::ANIM_DIR) + std::string(name);
    const auto asset = LoadResource<engine::TextAsset>(path, true, true);
    auto json = engine::ParseReceivedJson<nlohmann::ordered_json>(asset->text);
    // Any valid JSON passes here; unlike in `LoadSheet`, the shape is left to the caller.
    if (json.is_discarded())
        throw std::logic_error("animation " + path + " is not JSON");
    return json;
}

} // namespace foundation
