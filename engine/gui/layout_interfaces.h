/** @file
 * The interfaces of the layout pass. Components implement them beside `Component`:
 *
 * - `ILayoutElement`: reports minimum, preferred and flexible sizes (images, texts, layout
 *   groups, `LayoutElement`); its two calculate steps run bottom-up, children first.
 * - `ILayoutController`: sets rectangles, top-down, horizontal first: `ILayoutSelfController`
 *   changes its own rectangle (`ContentSizeFitter`), `ILayoutGroup` its children's.
 * - `ILayoutIgnorer`: keeps an object out of its parent's layout group.
 *
 * A size of −1 means "not reported"; the highest layout priority among the reporting
 * components of an object wins, the largest value among equals.
 */
#pragma once

namespace engine
{

class ILayoutElement
{
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float MinWidth() const = 0;
    virtual float PreferredWidth() const = 0;
    virtual float FlexibleWidth() const = 0;
    virtual float MinHeight() const = 0;
    virtual float PreferredHeight() const = 0;
    virtual float FlexibleHeight() const = 0;
    virtual int LayoutPriority() const = 0;
};

class ILayoutController
{
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

/// Controls its children's rectangles.
class ILayoutGroup : public ILayoutController
{
};

/// Controls its own rectangle.
class ILayoutSelfController : public ILayoutController
{
};

class ILayoutIgnorer
{
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool IgnoreLayout() const = 0;
};

} // namespace engine
