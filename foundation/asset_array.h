/** @file
 * A list of assets with typed views: each view is built once, by casting every element
 * (elements of another type become empty entries, so indices still line up), and cached.
 * The named views (textures, sprites, templates) are `View<T>()` of those engine types.
 */
#pragma once

#include "engine/core/object.h"

#include <any>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace foundation
{

template <class Base>
class AssetArrayOf
{
public:
    AssetArrayOf() = default;
    explicit AssetArrayOf(std::vector<std::shared_ptr<Base>> objects) : m_Objects(std::move(objects)) {}

    const std::vector<std::shared_ptr<Base>>& Objects() const { return m_Objects; }
    int Count() const { return static_cast<int>(m_Objects.size()); }

    /// Every element as a `T`, or empty where it is not one; built on first use.
    template <class T>
    const std::vector<std::shared_ptr<T>>& View() const
    {
        auto it = _views.find(std::type_index(typeid(T)));
        if (it == _views.end())
        {
            std::vector<std::shared_ptr<T>> view;
            view.reserve(m_Objects.size());
            for (const auto& object : m_Objects)
                view.push_back(std::dynamic_pointer_cast<T>(object));
            it = _views.emplace(std::type_index(typeid(T)), std::move(view)).first;
        }
        return std::any_cast<const std::vector<std::shared_ptr<T>>&>(it->second);
    }

private:
    std::vector<std::shared_ptr<Base>> m_Objects;
    mutable std::map<std::type_index, std::any> _views;
};

using AssetArray = AssetArrayOf<engine::Object>;

} // namespace foundation
