/** @file
 * Template copies keep no reference into what they were copied from. Every component that
 * holds a handle remaps it by hand (`RemapReferences`); a handle field added without its
 * `Remap` line leaves the copy pointing at the template (a fruit clone steering the template's
 * model, a level clone watching the template's fail line). This test copies every object tree
 * of the real scene "MyScene" and every template, and reads each copied component's own bytes
 * for the id of any object or component of the original tree: a handle the copy did not remap
 * still holds one.
 *
 * The ids of the original trees are made large first (tens of thousands of objects exist
 * before the scene is built), so no small number or float of a component reads as one. Handles
 * kept in containers (lists of fruits, of sounds) live outside the component's bytes and are
 * not seen; they are few and remapped in loops next to the fields.
 */
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "tests/game/game_world.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <set>
#include <string>
#include <vector>

namespace
{
using engine::Component;
using engine::SceneObject;

/// The keys of every object and component of the tree under `root`.
std::set<std::uint64_t> IdsOfTree(const SceneObject& root)
{
    std::set<std::uint64_t> ids;
    for (Component* c : root.GetComponentsInChildren<Component>(true))
    {
        ids.insert(c->Id().Key());
        ids.insert(c->GetObject().Id().Key());
    }
    return ids;
}

/// "Type on path" of each component of the copy under `copy` whose own bytes hold a key of
/// `originalIds`.
std::vector<std::string> UnmappedReferences(const SceneObject& copy,
                                            const std::set<std::uint64_t>& originalIds)
{
    std::vector<std::string> found;
    for (Component* c : copy.GetComponentsInChildren<Component>(true))
    {
        // The whole object as allocated (its most derived type), in aligned 8-byte words.
        const auto* start = static_cast<const unsigned char*>(dynamic_cast<const void*>(c));
        const std::size_t size = malloc_usable_size(const_cast<unsigned char*>(start));
        for (std::size_t at = 0; at + sizeof(std::uint64_t) <= size; at += alignof(std::uint64_t))
        {
            std::uint64_t word;
            std::memcpy(&word, start + at, sizeof word);
            if (word != 0 && originalIds.count(word))
            {
                found.push_back(c->TypeName() + " on " + c->GetObject().Path() + " (byte " +
                                std::to_string(at) + ")");
                break;
            }
        }
    }
    return found;
}

/// Makes sure the ids of everything made afterwards are large.
void MakeIdsLarge(std::vector<std::unique_ptr<engine::Object>>& keep)
{
    struct Filler : engine::Object
    {
    };
    for (int i = 0; i < 60000; ++i)
        keep.push_back(std::make_unique<Filler>());
}

/// Copies `original` under an inactive holder (no creation step runs in the copy) and lists
/// the copy's references into the original.
std::vector<std::string> CopyAndCheck(const SceneObject& original, SceneObject& holder)
{
    const std::set<std::uint64_t> ids = IdsOfTree(original);
    SceneObject& copy = engine::Instantiate(original, &holder);
    std::vector<std::string> found = UnmappedReferences(copy, ids);
    engine::DestroyImmediate(&copy);
    return found;
}

struct Pointing : Component
{
    engine::Handle<SceneObject> remapped;
    engine::Handle<Component> forgotten;
    engine::Handle<SceneObject> outside;
    void RemapReferences(engine::ReferenceMap& map) override { map.Remap(remapped); }
};

// The check itself: a handle without its Remap line is found, a remapped one and one that
// names an object outside the tree are not.
TEST(TemplateCopies, TheCheckFindsAHandleItsCopyDidNotRemap)
{
    engine::Engine engine;
    std::vector<std::unique_ptr<engine::Object>> keep;
    MakeIdsLarge(keep);
    SceneObject& outside = SceneObject::Create("Outside");
    SceneObject& holder = SceneObject::Create("Holder");
    holder.SetActive(false);
    SceneObject& tmpl = SceneObject::CreateTemplate("Template");
    SceneObject& child = SceneObject::Create("Child", &tmpl);
    auto& p = tmpl.AddComponent<Pointing>();
    p.remapped = child;
    p.outside = outside;
    EXPECT_TRUE(CopyAndCheck(tmpl, holder).empty());

    p.forgotten = child.GetComponent<engine::Transform>();
    const auto found = CopyAndCheck(tmpl, holder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("Pointing"), std::string::npos) << found[0];
}

// Every tree of the shipped scene and every template it made: no copy points into its original.
TEST(TemplateCopies, NoCopyOfTheScenePointsIntoItsOriginal)
{
    std::vector<std::unique_ptr<engine::Object>> keep;
    game_test::WorldOptions options;
    options.beforeLoad = [&keep] { MakeIdsLarge(keep); };
    game_test::TestWorld w(options);
    w.StepFrames(2); // the level is cloned from its template at the first start steps

    engine::World& world = engine::World::Current();
    SceneObject& holder = SceneObject::Create("CopyHolder");
    holder.SetActive(false);
    std::vector<SceneObject*> originals;
    for (const auto kind :
         {SceneObject::RootKind::Scene, SceneObject::RootKind::Kept, SceneObject::RootKind::Template})
        for (const auto& root : world.Roots(kind))
            if (root.get() != &holder && !root->IsDestroyed())
                originals.push_back(root.get());
    ASSERT_GT(originals.size(), 10u);

    std::vector<std::string> found;
    int copied = 0;
    for (SceneObject* original : originals)
    {
        // A tree with a component that cannot be copied at all is checked child by child.
        std::vector<SceneObject*> pending{original};
        while (!pending.empty())
        {
            SceneObject* next = pending.back();
            pending.pop_back();
            try
            {
                for (const std::string& f : CopyAndCheck(*next, holder))
                    found.push_back(f);
                ++copied;
            }
            catch (const std::logic_error&)
            {
                for (int i = 0; i < next->ChildCount(); ++i)
                    pending.push_back(next->Child(i));
            }
        }
    }
    EXPECT_GT(copied, 10);
    EXPECT_TRUE(found.empty()) << "copies that still point into their original:\n"
                               << [&]
    {
        std::string all;
        for (const std::string& f : found)
            all += "  " + f + "\n";
        return all;
    }();
}

} // namespace
