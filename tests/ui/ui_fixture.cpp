/*
 * Builds and takes down the engine that each UI test runs in, and offers the helpers that make UI
 * objects and send pointer input. SetUp points the process-wide resource roots at the test's own
 * folders before it installs the systems, and TearDown puts the earlier roots back. The helpers
 * rely on that engine: boxes hang below a canvas, and taps are injected into the input system and
 * take effect as frames are stepped. MakeStack changes the fixture's canvas and container
 * pointers.
 */
#include "tests/ui/ui_fixture.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/event_system.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "tests/ui/test_wav.h"
#include "ui/audio_manager.h"
#include "ui/layer_manager.h"

#include <fstream>

using namespace foundation;
using namespace ui;

using namespace engine;

namespace ui_test
{

void UiFixture::SetUp()
{
    // The roots are shared by the whole process, so they are remembered here for TearDown to
    // restore.
    _savedRoots = Resources::Roots();
    const auto clip = resources_.Path() / "Audio" / "btnClick.wav";
    std::filesystem::create_directories(clip.parent_path());
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete before a system can load it.
    std::ofstream(clip, std::ios::binary) << testing_support::WavBytes(5.0);
    Resources::ClearRoots();
    Resources::AddRoot(resources_.Path());
    Resources::AddRoot(testing_support::SourceDir() / "data");
    // Drops what an earlier test loaded, which came from other roots.
    ResourceManager::Clear();
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    CanvasSystem::Install(*engine_);
    input_ = &Input::Install(*engine_, false);
    EventSystem::Install(*engine_);
    AudioSystem::Install(*engine_, {.headless = true});
    Step(); // real time above 0 for the sound service's interval checks
}

// The sound service goes first, while the engine and its audio system still exist. The resource
// cache and the roots follow once the engine that uses them is gone.
void UiFixture::TearDown()
{
    AudioManager::Clear();
    engine_.reset();
    ResourceManager::Clear();
    Screen::Reset();
    Resources::ClearRoots();
    for (const auto& root : _savedRoots)
        Resources::AddRoot(root);
}

LayerManager& UiFixture::MakeStack()
{
    SceneObject& main = SceneObject::Create("Main");
    stack_ = &main.AddComponent<LayerManager>();
    canvas_ = &CreateCanvas("Canvas", &main);
    container_ = &CreateUIObject("Container", canvas_);
    RectTransform& rect = *GetRectTransform(*container_);
    // Anchors at opposite corners with no size difference make the container follow its canvas at
    // any size.
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    stack_->m_Canvas = Handle<Canvas>(canvas_->GetComponent<Canvas>());
    stack_->m_Container = Handle<Transform>(&container_->GetTransform());
    auto load = [](const char* name)
    { return ResourceManager::LoadResource<TextAsset>(std::string("Animation/") + name, true, true); };
    stack_->m_LayerDefaultEnterAnimation = load("layer_enter");
    stack_->m_LayerDefaultExitAnimation = load("layer_exit");
    stack_->m_DialogDefaultEnterAnimation = load("dialog_enter");
    stack_->m_DialogDefaultExitAnimation = load("dialog_exit");
    return *stack_;
}

SceneObject& UiFixture::MakeLayerTemplate(const std::string& name)
{
    SceneObject& root = SceneObject::CreateTemplate(name);
    RectTransform& rect = root.ReplaceTransform<RectTransform>();
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    return root;
}

RectTransform& UiFixture::MakeBox(const std::string& name, SceneObject& parent, Vec2 size, Vec2 position,
                                  const std::string& tag)
{
    SceneObject& object = CreateUIObject(name, &parent);
    object.SetTag(tag);
    RectTransform& rect = *GetRectTransform(object);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    object.AddComponent<Image>();
    return rect;
}

void UiFixture::TapAt(Vec2 screen)
{
    input_->InjectPointer(0, screen, true);
    Step();
    input_->InjectPointer(0, screen, false);
    Step();
}

void UiFixture::Tap(const SceneObject& object)
{
    const RectTransform* rect = GetRectTransform(object);
    // A failed ASSERT returns from Tap only; the calling test continues without the tap.
    ASSERT_NE(rect, nullptr);
    rect->SyncChain();
    // The middle of two opposite corners is the centre. A 200 × 100 box at offset (300, 0) spans
    // 740 to 940 and 910 to 1010, so the tap lands on (840, 960).
    const auto corners = rect->GetWorldCorners();
    TapAt({(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
}

int UiFixture::ButtonSounds() const
{
    int count = 0;
    // The comparison adds 1 or 0, so two starts of the same sound count twice.
    for (const std::string& name : AudioManager::Instance().SoundNames())
        count += name == "btnClick";
    return count;
}

} // namespace ui_test
