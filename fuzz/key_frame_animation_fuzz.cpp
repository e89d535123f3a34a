/** @file
 * Key-frame animation files ("Animation/<name>.json"): each input is one file's text, loaded
 * for a small UI tree (a root with children "a" and "a/b") and played through the animation
 * manager for a second of 1/60 s frames. A "next_anim" may name "next" (a file of this
 * target's resources folder) or anything else.
 *
 * The files ship with the build, so a broken file is a fault of the shipped data: the
 * documented answers are nlohmann's parse and type errors, std::invalid_argument for a time
 * or key of the wrong kind, and the resource loader's not-found errors (std::logic_error) for a
 * missing next file.
 * Any other exception or a crash is a finding. Rules: the tree's objects stay where the
 * animation engine may reach them, every child entry has a target or none, and an animation
 * with a target and an end time ends within its end time plus start delay (in frames at its
 * rate).
 */
#include "anim/key_frame_animation.h"
#include "anim/ui_animation.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace anim;
using namespace foundation;

using namespace engine;

namespace
{
std::unique_ptr<Engine> g_engine;

void Setup()
{
    const auto resources = fuzz::ScratchDir() / "resources";
    std::filesystem::create_directories(resources / "Animation");
    fuzz::WriteFile(resources / "Animation" / "next.json",
                    R"({"end_time": 2, "scale_frames": [0, 1, 2, 0.5]})");
    Resources::ClearRoots();
    Resources::AddRoot(resources);
    g_engine = std::make_unique<Engine>();
    CanvasSystem::Install(*g_engine);
}

fuzz::Seeds MakeSeeds()
{
    return {
        {"slide", R"({"end_time": 9, "restore_on_end": true, "translate_frames": [0, 1080, 0, 9, 0, 0],
                      "translate_interpolator": "ease-out 3", "alpha_frames": [0, "40%", 6, "100%"]})"},
        {"times",
         R"({"end_time": "0-12", "start_delay": 6, "rotate_frames": ["0-0", -5, "0-6", 90, " 12 ", 0],
                      "rotate_px": 0.5, "rotate_py": 1})"},
        {"pivots",
         R"({"scale_px": 1, "scale_py": 0, "scale_xy_frames": [0, 1, 1, 4, 0.5, 2], "end_time": 4})"},
        {"children", R"({"fps": 30, "end_time": 10, "children": [{"name": "a", "alpha_frames": [0, 0, 10, 1]},
                         {"name": "a/b", "spawn": 1}, {"name": "missing", "scale_frames": [0, 2]}]})"},
        {"loop", R"({"alpha_frames": [0, 1, 10, 0, 20, 1, 10, 0]})"},
        {"next", R"({"end_time": 1, "next_anim": "next", "anim_name": "chain"})"},
        {"missing_next", R"({"next_anim": "gone"})"},
        {"bad_time", R"({"end_time": "soon"})"},
    };
}

SceneObject& MakeTree()
{
    SceneObject& canvas = CreateCanvas("Canvas");
    SceneObject& root = CreateUIObject("Root", &canvas);
    GetRectTransform(root)->SetSizeDelta({200, 100});
    SceneObject& a = CreateUIObject("a", &root);
    SceneObject& b = CreateUIObject("b", &a);
    b.AddComponent<Image>();
    return root;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TextAsset text{"input", std::string(reinterpret_cast<const char*>(data), size)};
    SceneObject& root = MakeTree();
    const Handle<SceneObject> canvas(root.Parent());
    std::shared_ptr<KeyFrameAnimation> anim;
    try
    {
        anim = UIAnimationManager::StartAnimation(text, root.GetTransform());
    }
    catch (const nlohmann::json::exception&)
    {
    }
    catch (const std::invalid_argument&)
    {
    }
    catch (const std::logic_error&)
    {
        // The resource loader's answers to a missing next file: ResourceNotFoundError, or a
        // plain logic_error when the name looks like it carries an extension.
    }
    if (anim)
    {
        for (const auto& child : anim->children)
            fuzz::Check(!child->tr || child->tr->GetObject().IsChildOf(root) ||
                            child->tr.Get() == &root.GetTransform(),
                        "a child entry animates the played tree or nothing");
        bool ended = false;
        anim->endListener = [&ended](UIAnimation&) { ended = true; };
        const double frames = (static_cast<double>(anim->endTime) + anim->startDelay) / anim->fps * 60.0;
        for (int i = 0; i < 60 && !ended; ++i)
            g_engine->StepFrames(1, 1.0f / 60.0f);
        // (A file whose "name" finds nothing has no target: it is dropped without an end.)
        if (anim->tr && anim->endTime > 0 && std::isfinite(frames) && frames >= 0 && frames < 55)
            fuzz::Check(ended, "an animation with an end time ends after it");
    }
    if (SceneObject* c = canvas.Get())
        DestroyImmediate(c);
    g_engine->StepFrames(1, 1.0f / 60.0f);
    ResourceManager::Clear();
    return 0;
}
