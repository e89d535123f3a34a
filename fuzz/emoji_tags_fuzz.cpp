/** @file
 * Emoji-text tags ("<t=type,params>"): each input is one text, parsed and shown by an
 * `EmojiText` on a small canvas for two 1/60 s frames (a second time at another font size).
 *
 * A text comes from translators and players' names, so nothing in it may throw. Rules: every
 * tag's replacement stands in the displayed text at its index; a link's colour span holds 6 or
 * 8 hex digits and its text no markup; the displayed text without the replacements is the input
 * without the tags that were taken; every placed object is a child of the text; no text keeps
 * more objects than it has tags (a link: one per line).
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/rect_transform.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "fuzz/fuzz_support.h"
#include "ui/emoji_text.h"

#include <cctype>
#include <memory>

using namespace foundation;
using namespace ui;

using namespace engine;

namespace
{
std::unique_ptr<Engine> g_engine;

void Setup()
{
    const auto resources = fuzz::ScratchDir() / "resources";
    std::filesystem::create_directories(resources);
    Resources::ClearRoots();
    Resources::AddRoot(resources);
    g_engine = std::make_unique<Engine>();
    CanvasSystem::Install(*g_engine);
}

fuzz::Seeds MakeSeeds()
{
    return {
        {"icon", "a<t=1,5>b"},
        {"all", "<t=1,1> <t=2,3> <t=3,7> <t=4,Rules,ff0000> end"},
        {"link_alpha", "see <t=4,the long terms of use,3366ffcc> and <t=2,1>"},
        {"bad", "<t=> <t=1> <t=4,x,red> <t=4,<b>,ff0000> <t=9,9> <t=1,99999999999>"},
        {"nested", "<t=<t=1,2>> <color=#ff0000><t=3,1></color> <quad Size=3> <t=4,a,ff0000"},
        {"lines", "one\n<t=1,2>\ntwo\n<t=4,wrapped link text over lines,00ff00>\nthree <t=3,4>"},
    };
}

bool IsHex(const std::string& s)
{
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void CheckParse(const std::string& source, int size)
{
    std::map<int, EmojiTagData> tags;
    const std::string shown = EmojiText::Parse(source, size, &tags);
    for (const auto& [index, tag] : tags)
    {
        fuzz::Check(index == tag.StartIndex() && tag.GetEndIndex() <= static_cast<int>(shown.size()) &&
                        shown.compare(static_cast<std::size_t>(index), tag.PopulateText.size(),
                                      tag.PopulateText) == 0,
                    "a tag's replacement stands at its index");
        if (tag.Type == TagType::hyperlink)
        {
            const std::size_t open = tag.PopulateText.find('#');
            const std::size_t close = tag.PopulateText.find('>');
            const std::string colour = tag.PopulateText.substr(open + 1, close - open - 1);
            const std::string text = tag.PopulateText.substr(close + 1, tag.PopulateText.size() - close - 9);
            fuzz::Check((colour.size() == 6 || colour.size() == 8) && IsHex(colour),
                        "a link colour is 6 or 8 hex digits");
            fuzz::Check(text.find_first_of("<>") == std::string::npos, "a link text holds no markup");
        }
    }
    if (tags.empty())
        fuzz::Check(shown == source, "a text without tags is shown as given");
}

std::size_t MostObjects(const EmojiText& text)
{
    std::size_t n = 0;
    for (const auto& [index, tag] : text.Tags())
        n += tag.Type == TagType::hyperlink ? tag.boundList().size() : 1;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0; // layout cost grows with the text; long texts add nothing to the tags' paths
    const std::string source(reinterpret_cast<const char*>(data), size);
    CheckParse(source, 20);

    SceneObject& canvas = CreateCanvas("Canvas");
    SceneObject& label = CreateUIObject("Label", &canvas);
    GetRectTransform(label)->SetSizeDelta({300, 120});
    auto& text = label.AddComponent<EmojiText>();
    text.SetFontSize(20);
    text.SetText(source);
    for (int pass = 0; pass < 2; ++pass)
    {
        g_engine->StepFrames(2, 1.0f / 60.0f);
        const std::size_t shown = text.ShownImages().size() + text.ShownButtons().size() +
                                  text.ShownLinkAreas().size() + text.ShownFaces().size();
        fuzz::Check(shown <= MostObjects(text), "no more objects than tags");
        for (const auto* list :
             {&text.ShownImages(), &text.ShownButtons(), &text.ShownLinkAreas(), &text.ShownFaces()})
            for (const auto& item : *list)
                fuzz::Check(item->Go.Get() && item->Go->Parent() == &label,
                            "a placed object is a child of its text");
        text.SetFontSize(33);
    }
    DestroyImmediate(&canvas);
    g_engine->StepFrames(1, 1.0f / 60.0f);
    ResourceManager::Clear();
    return 0;
}
