/*
 * Turns the JSON text of a key-frame animation into a tree of entries and plays it on a UI object
 * and its named children. Load goes through Parse and the recursive ParseEntry, then Init builds
 * the channels, finds the target objects and calls the start listeners. Reset sets the clocks back
 * by their start delays, and Animate moves the tree on by one time step. Entries on the same
 * object share its UIAnimationInitState, the base pose from which a step's values are computed.
 */
#include "anim/key_frame_animation.h"

#include "anim/interpolator.h"
#include "engine/core/received_json.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/graphic.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

using namespace foundation;

namespace anim
{

using namespace engine;
using Json = nlohmann::json;

namespace
{
// Stands for a pivot the file does not give; Number refuses non-finite values, so a parsed pivot
// cannot be mistaken for it.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
/// Key frames per second of the seconds part of a "seconds-frames" time, whatever the rate.
constexpr float TIME_TEXT_FPS = 24.0f;

// The whole text must be one number: "12x" throws, and so does a value too large for a float.
// "inf" does parse here and is stopped by ReadTime.
float ParseDecimal(std::string_view text)
{
    std::string_view t = text;
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    return value;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

/// A key of the entry, or of the first sibling when the entry lacks it.
const Json* Key(const Json& entry, const Json* sibling, const char* key)
{
    // A key holding null still counts as found, so an entry can write null to switch off frames it
    // would otherwise inherit.
    if (auto it = entry.find(key); it != entry.end())
        return &*it;
    if (sibling)
        if (auto it = sibling->find(key); it != sibling->end())
            return &*it;
    return nullptr;
}

float Number(const Json& value, const char* key)
{
    if (!value.is_number())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
    const float number = value.get<float>();
    if (!std::isfinite(number))
        throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
    return number;
}

// A missing or null list gives no frames, and Init then leaves the channel off. Elements may be
// texts: ["1-0", "50%"] becomes 24 and 0.5.
std::vector<float> Frames(const Json* value, const char* key)
{
    std::vector<float> out;
    if (!value || value->is_null())
        return out;
    if (!value->is_array())
        throw std::invalid_argument(std::string("\"") + key + "\" is not an array");
    out.reserve(value->size());
    for (const Json& element : *value)
        out.push_back(KeyFrameAnimation::ReadTime(element));
    return out;
}

std::shared_ptr<Interpolator> Curve(const Json* value)
{
    if (value && value->is_string())
        return InterpolatorFactory::Get(value->get_ref<const std::string&>());
    return InterpolatorFactory::Get("");
}

// One generator with a fixed seed serves every entry, so parsing the same files in the same order
// repeats the draws.
std::minstd_rand& RandomTimeSource()
{
    static std::minstd_rand s_random(24);
    return s_random;
}
} // namespace

KeyFrameAnimation::KeyFrameAnimation() : scale_px(NaN), scale_py(NaN), rotate_px(NaN), rotate_py(NaN)
{
}

float KeyFrameAnimation::ReadTime(const Json& value)
{
    const float time = ReadTimeUnchecked(value);
    // A number beyond the float range would turn every later step into infinities and NaN.
    if (!std::isfinite(time))
        throw std::invalid_argument("a time is out of range");
    return time;
}

float KeyFrameAnimation::ReadTimeUnchecked(const Json& value)
{
    if (value.is_number())
        return value.get<float>();
    if (value.is_null())
        return 0.0f;
    if (!value.is_string())
        throw std::invalid_argument("a time is neither a number nor a text");
    const std::string_view text = Trim(value.get_ref<const std::string&>());
    if (text.empty())
        return 0.0f;
    // The search starts at the second character so that a leading minus stays a sign: "-5" falls
    // through to the plain decimal, while "1-12" gives 1 * 24 + 12 = 36.
    if (const auto dash = text.find(TIME_SPLITOR, 1); dash != std::string_view::npos)
        return ParseDecimal(Trim(text.substr(0, dash))) * TIME_TEXT_FPS +
               ParseDecimal(Trim(text.substr(dash + 1)));
    if (text.back() == '%')
        return ParseDecimal(Trim(text.substr(0, text.size() - 1))) / 100.0f;
    return ParseDecimal(text);
}

// Fills this entry and builds its children by recursion. A bad value throws partway through and
// leaves the entry half filled.
void KeyFrameAnimation::ParseEntry(const Json& entry, const Json* firstSibling)
{
    if (!entry.is_object())
        throw std::invalid_argument("an animation entry is not a JSON object");
    // Values are inherited only when the entry itself holds a nonzero number under "spawn".
    // Clearing firstSibling turns off the fallback in the Key calls below.
    const Json* spawn = entry.find("spawn") != entry.end() ? &entry["spawn"] : nullptr;
    if (!spawn || !spawn->is_number() || spawn->get<double>() == 0.0)
        firstSibling = nullptr;
    if (firstSibling && !firstSibling->is_object())
        firstSibling = nullptr;

    if (const Json* v = Key(entry, firstSibling, "anim_name"); v && v->is_string())
        animationName = v->get<std::string>();
    if (const Json* v = Key(entry, firstSibling, "name"); v && v->is_string())
        name = v->get<std::string>();
    if (const Json* v = Key(entry, firstSibling, "fps"))
        fps = Number(*v, "fps");
    if (const Json* v = Key(entry, firstSibling, "start_delay"))
        startDelay = Number(*v, "start_delay");
    if (const Json* v = Key(entry, firstSibling, "end_time"))
    {
        const float t = ReadTime(*v);
        // Truncated toward zero; out-of-range times count as "never ends by itself".
        endTime = std::isfinite(t) && std::fabs(t) < 2.0e9f ? static_cast<int>(t) : 0;
    }
    if (const Json* v = Key(entry, firstSibling, "restore_on_end"); v && v->is_boolean())
        restore_on_end = v->get<bool>();
    if (const Json* v = Key(entry, firstSibling, "random_time"))
        randomTime =
            std::uniform_real_distribution<float>(0.0f, 1.0f)(RandomTimeSource()) * Number(*v, "random_time");
    if (const Json* v = Key(entry, firstSibling, "rotate_px"))
        rotate_px = Number(*v, "rotate_px");
    if (const Json* v = Key(entry, firstSibling, "rotate_py"))
        rotate_py = Number(*v, "rotate_py");
    if (const Json* v = Key(entry, firstSibling, "scale_px"))
        scale_px = Number(*v, "scale_px");
    if (const Json* v = Key(entry, firstSibling, "scale_py"))
        scale_py = Number(*v, "scale_py");
    if (const Json* v = Key(entry, firstSibling, "next_anim");
        v && v->is_string() && !v->get_ref<const std::string&>().empty())
        nextAnimation =
            ResourceManager::LoadResource<TextAsset>("Animation/" + v->get<std::string>(), false, true);
    translate_frames = Frames(Key(entry, firstSibling, "translate_frames"), "translate_frames");
    rotate_frames = Frames(Key(entry, firstSibling, "rotate_frames"), "rotate_frames");
    scale_frames = Frames(Key(entry, firstSibling, "scale_frames"), "scale_frames");
    scale_xy_frames = Frames(Key(entry, firstSibling, "scale_xy_frames"), "scale_xy_frames");
    alpha_frames = Frames(Key(entry, firstSibling, "alpha_frames"), "alpha_frames");
    translateInterpolator = Curve(Key(entry, firstSibling, "translate_interpolator"));
    rotateInterpolator = Curve(Key(entry, firstSibling, "rotate_interpolator"));
    scaleInterpolator = Curve(Key(entry, firstSibling, "scale_interpolator"));
    scaleXYInterpolator = Curve(Key(entry, firstSibling, "scale_xy_interpolator"));
    alphaInterpolator = Curve(Key(entry, firstSibling, "alpha_interpolator"));

    // The fallback applies here too: a spawned entry without "children" builds its own copies of
    // its sibling's.
    if (const Json* list = Key(entry, firstSibling, "children"); list && !list->is_null())
    {
        if (!list->is_array())
            throw std::invalid_argument("\"children\" is not an array");
        for (std::size_t i = 0; i < list->size(); ++i)
        {
            auto child = std::make_shared<KeyFrameAnimation>();
            // The first child is the template for the later ones, which read its raw JSON, and has
            // none itself.
            child->ParseEntry((*list)[i], i == 0 ? nullptr : &(*list)[0]);
            children.push_back(std::move(child));
        }
    }
}

std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::Parse(const std::string& text)
{
    std::string why;
    const Json root = engine::ParseReceivedJson<Json>(text, &why);
    if (root.is_discarded()) // nested children are read by recursion, so the bound guards that too
        throw std::invalid_argument("not a key-frame file: " + why);
    auto anim = std::make_shared<KeyFrameAnimation>();
    anim->ParseEntry(root, nullptr);
    return anim;
}

std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::Load(const std::string& path, Transform& root)
{
    const auto text = ResourceManager::LoadResource<TextAsset>("Animation/" + path, false, true);
    // A throw from Parse skips the clear below, so sParsingText still tells a handler which file
    // failed.
    sParsingText = "file: " + path;
    auto anim = Parse(text->text);
    sParsingText.clear();
    anim->resPath = path;
    anim->Init(DEFAULT_FPS, &root, static_cast<float>(anim->endTime));
    return anim;
}

std::shared_ptr<KeyFrameAnimation> KeyFrameAnimation::Load(const TextAsset& text, Transform& root)
{
    sParsingText = text.text;
    auto anim = Parse(text.text);
    sParsingText.clear();
    anim->Init(DEFAULT_FPS, &root, static_cast<float>(anim->endTime));
    return anim;
}

// Prepares this entry, then its children with the resolved rate and object. frameTime is not
// touched; the start delay takes effect through Reset.
void KeyFrameAnimation::Init(float defaultFps, Transform* parent, float timeLimit)
{
    if (fps <= 0.0f)
        fps = defaultFps;
    // The limit replaces the entry's own end_time, so children get the root's number, counted on
    // their own clocks. Zero means no end.
    endTime = static_cast<int>(timeLimit);
    // No keys leaves the frame empty, which is how Animate knows to skip the channel. The
    // component count includes the key's time: 3 leaves two values, 2 leaves one.
    auto channel = [&](std::optional<UIAnimationFrame>& frame, const char* type, int component,
                       std::vector<float>& keys, const std::shared_ptr<Interpolator>& curve)
    {
        frame.reset();
        if (keys.empty())
            return;
        frame.emplace();
        frame->Init(type, component, keys, timeLimit, curve);
    };
    channel(translateFrame, "translate", 3, translate_frames, translateInterpolator);
    channel(rotateFrame, "rotate", 2, rotate_frames, rotateInterpolator);
    channel(scaleFrame, "scale", 2, scale_frames, scaleInterpolator);
    channel(scaleXYFrame, "scale", 3, scale_xy_frames, scaleXYInterpolator);
    channel(alphaFrame, "alpha", 2, alpha_frames, alphaInterpolator);

    // A nameless entry acts on its parent's object. If a name is not found, the target is null for
    // this entry and its children alike.
    Transform* target = parent;
    if (parent && !name.empty())
    {
        SceneObject* child = parent->GetObject().Find(name);
        target = child ? &child->GetTransform() : nullptr;
    }
    tr = Handle<Transform>(target);
    if (target)
    {
        SceneObject& object = target->GetObject();
        go = Handle<SceneObject>(&object);
        if (alphaFrame)
            GetAlphaComponent(*target, graphic, canvasGroup);
        UIAnimationInitState* state = object.GetComponent<UIAnimationInitState>();
        // A state already on the object keeps its recorded base, so an animation started during
        // another does not take a half-moved pose as its origin.
        if (!state)
        {
            state = &object.AddComponent<UIAnimationInitState>();
            state->Init(rotate_px, rotate_py, scale_px, scale_py, false);
        }
        initState = Handle<UIAnimationInitState>(state);
        state->animating = true;
        uiAnimationListener = Handle<UIAnimationListener>(object.GetComponent<UIAnimationListener>());
        // The callbacks run before the object is activated and before the children are prepared,
        // so children may have no targets yet.
        if (UIAnimationListener* listener = uiAnimationListener.Get())
            listener->OnAnimationStart(*this);
        if (startListener)
            startListener(*this);
        if (!object.ActiveSelf())
            object.SetActive(true);
    }
    for (auto& child : children)
        child->Init(fps, target, timeLimit);
}

// frameTime counts frames, and so does startDelay: a delay of 12 starts the clock at -12, half a
// second at 24 frames per second.
void KeyFrameAnimation::Reset()
{
    frameTime = -startDelay;
    _ended = false;
    for (auto& child : children)
        child->Reset();
}

// Returns true once the entry has ended or its transform is gone, and false otherwise, including
// when there is no initState.
bool KeyFrameAnimation::Animate(float dt)
{
    UIAnimationInitState* state = initState.Get();
    if (!state)
        return false;
    Transform* transform = tr.Get();
    if (!transform)
        return true;
    // Set when an earlier animation ended without restore_on_end; the base is then taken afresh
    // from where the object was left.
    if (state->dirty)
    {
        state->Init(rotate_px, rotate_py, scale_px, scale_py, true);
        state->dirty = false;
    }
    else
    {
        // A layout change since the last written step (a banner lifting a layer, a resized
        // parent) moves the base by as much; retaking the position would keep the animation's
        // own offset in it, and the object would end displaced.
        state->FollowLayout();
        if (state->SizeChanged())
            state->RefreshCenters(rotate_px, rotate_py, scale_px, scale_py);
    }
    state->isClickAnimation = isClickAnimation;

    frameTime += fps * dt;
    float x = state->x0;
    float y = state->y0;
    float angle = state->r0;
    if (translateFrame)
        if (const float* v = translateFrame->Interpolate(frameTime))
        {
            x += v[0];
            y += v[1];
        }
    if (rotateFrame)
        if (const float* v = rotateFrame->Interpolate(frameTime))
        {
            const float a = v[0];
            const Vec3 euler = transform->LocalEulerAngles();
            transform->SetLocalEulerAngles({euler.x, euler.y, state->r0 + a});
            angle = state->r0 + a;
            // Turning about rotateCenter also moves the object. The shift is found in local space,
            // then scaled and turned by the base pose, in that order, to fit the parent's space.
            if (state->offsetRotate)
            {
                float cx = state->rotateCenter.x;
                float cy = state->rotateCenter.y;
                Rotate(a, cx, cy, true);
                Scale(state->sx0, state->sy0, cx, cy);
                Rotate(state->r0, cx, cy);
                x += cx;
                y += cy;
            }
        }
    // Factors multiply the base scale, not the current one: a base of 2 and a factor of 1.5 give 3
    // however often it runs. The pivot shift is turned by angle, so the rotation block has to come
    // first.
    auto scaleBy = [&](float fx, float fy)
    {
        const Vec3 scale = transform->LocalScale();
        transform->SetLocalScale({state->sx0 * fx, state->sy0 * fy, scale.z});
        if (state->offsetScale)
        {
            float cx = state->scaleCenter.x;
            float cy = state->scaleCenter.y;
            Scale(fx, fy, cx, cy, true);
            Scale(state->sx0, state->sy0, cx, cy);
            Rotate(angle, cx, cy);
            x += cx;
            y += cy;
        }
    };
    if (scaleFrame)
        if (const float* v = scaleFrame->Interpolate(frameTime))
            scaleBy(v[0], v[0]);
    if (scaleXYFrame)
        if (const float* v = scaleXYFrame->Interpolate(frameTime))
            scaleBy(v[0], v[1]);
    // Written even without a translate channel, because the pivot shifts move the object too; z
    // becomes 0.
    transform->SetLocalPosition({x, y, 0.0f});
    // Read back from the transform, so that FollowLayout can measure later layout changes against
    // the position actually stored.
    state->Written(transform->LocalPosition().xy());
    if (alphaFrame)
        if (const float* v = alphaFrame->Interpolate(frameTime))
            ApplyAlphaToComponent(graphic.Get(), canvasGroup.Get(), state->a0 * v[0]);

    // Children step after their parent, on their own clocks. Their results are ignored: this
    // entry's end depends on its own time.
    for (auto& child : children)
        child->Animate(dt);

    if (UIAnimationListener* listener = uiAnimationListener.Get())
        listener->OnAnimation(*this);
    if (animationListener)
        animationListener(*this);

    // The step's values are already applied when the end is reported. The test is strict: with
    // endTime 36, a clock of exactly 36 still goes on.
    if (endTime > 0 && frameTime > static_cast<float>(endTime))
    {
        // A parent with time left keeps calling an ended child; this stops its listeners and next
        // file from running again.
        if (_ended)
            return true;
        _ended = true;
        state->animating = false;
        state->dirty = !restore_on_end;
        if (UIAnimationListener* listener = uiAnimationListener.Get())
            listener->OnAnimationEnd(*this);
        if (endListener)
            endListener(*this);
        // The end callbacks above may have destroyed the object, so tr is looked up again before
        // the next file starts.
        if (nextAnimation)
            if (Transform* target = tr.Get())
                UIAnimationManager::StartAnimation(*nextAnimation, *target);
        return true;
    }
    return false;
}

// An empty method name means the event is not relayed; an unset or destroyed m_Callback drops it
// silently.
void AnimatorEventHolder::Send(const std::string& method)
{
    if (method.empty())
        return;
    if (SceneObject* callback = m_Callback.Get())
        callback->SendMessage(method, GetObject().Name());
}

void AnimatorEventHolder::RemapReferences(ReferenceMap& map)
{
    map.Remap(m_Callback);
}

void HideOnAnimatorEnd::HideSelf()
{
    GetObject().SetActive(false);
}

} // namespace anim
