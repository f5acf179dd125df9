/*
 * Sizes, places and draws one hint popup inside its parent, in two forms: a self-drawn bubble with
 * a triangular pointer, or a container component handed in by the caller. SetContent chooses the
 * form, SetAnchor stores the component pointed at with its scaled offsets, and SetLines fills in
 * the text, resizes the popup and calls Place. Place works from the current size, so resizing has
 * to come first. The side it records in placedLeft tells PaintDrawables where the pointer goes.
 */
#include "core/widgets/TooltipComponent.h"
#include "JuceText.h"

#include <cmath>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/PlatformFolders.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

TooltipComponent::TooltipComponent(const std::string& name)
    : SmartComponent(name)
    , tooltipMode(TooltipModeMarkerExists())
{
    if (GetRoundedCorners() != SideAll)
        SetRoundedCorners(SideAll);
}

TooltipComponent::~TooltipComponent()
{
    stopTimer();
}

bool TooltipComponent::TooltipModeMarkerExists()
{
    std::string dataHome;
    if (!Platform::GetDataHome(dataHome))
        return false;
    // Only looked at, never opened: a FIFO in its place would hold the start for good.
    const std::string marker = (std::filesystem::path(dataHome) / "Tarvel" / "tooltipmode.txt").string();
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a readable regular file counts as the marker; a
    // directory, a FIFO or an unreadable file does not.
    return ::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(marker.c_str(), R_OK) == 0;
}

void TooltipComponent::RefreshCachedColours()
{
    // SetLines overwrites both drawable colours, so the defaults are kept here to be put back for
    // the next plain bubble.
    cachedTextColour = GetTextDrawable().GetColour();
    cachedBackgroundColour = GetBackground().GetColour();
}

void TooltipComponent::SetAnchor(SmartComponent* component, float renderScale)
{
    anchor = component;
    if (component != nullptr)
    {
        // The offsets are scaled once here and used as pixels in Place. A null component leaves
        // the offsets, anchor point and side at their earlier values.
        offsetXLeft = static_cast<float>(component->GetTooltipOffsetXLeft()) * renderScale;
        offsetX = static_cast<float>(component->GetTooltipOffsetX()) * renderScale;
        offsetY = static_cast<float>(component->GetTooltipOffsetY()) * renderScale;
        anchorPoint = component->GetPopupAnchor();
        placedLeft = component->GetTooltipOnLeft();
    }
    placementRequested = true;
    Place();
}

void TooltipComponent::SetContent(SmartComponent* container)
{
    if (current.content != nullptr && current.content != container)
        current.content->setVisible(false);
    if (container == nullptr)
    {
        // Without a container the popup goes back to the plain bubble; the map keeps its entries
        // for a later return.
        current = {};
        return;
    }
    const std::string name = container->getName().toStdString();
    // Contents are keyed by component name, so containers need distinct names. One met before
    // brings back the labels found the first time.
    if (const auto found = contents.find(name); found != contents.end())
    {
        current = found->second;
        current.content->setVisible(true);
        return;
    }
    Content made;
    made.content = container;
    // A container named "gain" looks for its labels under "gain_param_name" and
    // "gain_param_value". SetLines skips a label that is null.
    made.nameLabel = container->GetChild(name + "_param_name", true);
    made.valueLabel = container->GetChild(name + "_param_value", true);
    container->setVisible(true);
    addAndMakeVisible(container);
    contents[name] = made;
    current = made;
}

void TooltipComponent::SetLines(const std::vector<ParameterInfo>& lines)
{
    if (lines.empty())
        return;
    // The first line with nonzero flags is shown, or the very first line if none has them: flags
    // 0, 0, 4 pick the third.
    const ParameterInfo* line = &lines.front();
    for (const ParameterInfo& candidate : lines)
        if (candidate.flags != 0)
        {
            line = &candidate;
            break;
        }
    if (current.content != nullptr)
    {
        setSize(current.content->getWidth(), current.content->getHeight());
        if (current.nameLabel != nullptr)
            current.nameLabel->SetText(line->title);
        if (current.valueLabel != nullptr)
            current.valueLabel->SetText(line->text);
        // Read again on each update, so that an anchor point that moved since SetAnchor is
        // followed.
        if (anchor != nullptr)
            anchorPoint = anchor->GetPopupAnchor();
        Place();
        // The popup's own text and fill are blanked, leaving just the container visible.
        SetDrawableText({});
        SetBackgroundColour(juce::Colour(0x00FFFFFFu));
        repaint();
        return;
    }
    SetBackgroundColour(cachedBackgroundColour);
    SetTextColour(line->colour == DeclarativeUI::kTooltipColourUnset ? cachedTextColour : juce::Colour(line->colour));
    std::string text = line->text;
    // With text "1 kHz", name "Cutoff" and valueText "0.5" the bubble reads "1 kHz [Cutoff:0.5]".
    if (tooltipMode && !line->valueText.empty())
        text += " [" + line->name + ":" + line->valueText + "]";
    // An empty text keeps the last bubble's size, place and text; the colours have already changed
    // by now.
    if (text.empty())
        return;
    const float h = static_cast<float>(getHeight());
    bubbleHeight = h;
    pointerInset = pointerWidth = h * 0.33333334f;
    const float textWidth = std::ceil(GetTextDrawable().GetFont().getStringWidthFloat(Tarvel::ToJuceString(text)));
    // The body is at least twice as wide as high, and the pointer is added to it. At height 30 the
    // pointer takes 10: a text 100 wide gives max(60, 121) + 10 = 131, one 20 wide gives max(60,
    // 41) + 10 = 70.
    const float width = std::max(2.0f * h, 0.7f * h + textWidth) + pointerWidth;
    setSize(static_cast<int>(width), static_cast<int>(h));
    if (placementRequested)
    {
        // A new anchor lets the side be chosen afresh once; later text changes keep a bubble that
        // went left on the left, so it does not jump back and forth.
        placementRequested = false;
        placedLeft = false;
    }
    Place();
    SetRoundedCornersSize(0.15f * h);
    SetDrawableText(text);
    repaint();
}

void TooltipComponent::Place()
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (anchor != nullptr && anchorPoint != NoPopupAnchor)
    {
        const float s = GetRenderScale();
        if (current.content == nullptr)
        {
            // For a plain bubble the anchor point, scaled here, gives the top left corner directly
            // and the offsets are not used.
            const juce::Point<int> topLeft = parent->getLocalPoint(anchor, juce::Point<int>());
            setTopLeftPosition(topLeft.x + static_cast<int>(static_cast<float>(anchorPoint.x) * s),
                               topLeft.y + static_cast<int>(static_cast<float>(anchorPoint.y) * s));
            return;
        }
        const juce::Point<int> q = parent->getLocalPoint(anchor, anchorPoint);
        const int y = q.y - getHeight() / 2;
        // The container goes right of the point if it fits, otherwise left of the anchor. With
        // parent 500, popup 120 and offsetX 10, a point at 350 needs 480 and gives x 360. A point
        // at 400 would need 530, so with offsetXLeft 0 and an anchor 40 wide x becomes 400 - 40 -
        // 120 = 240.
        const int x = parent->getWidth() >= getWidth() + static_cast<int>(offsetX) + q.x
                          ? q.x + static_cast<int>(offsetX)
                          : q.x + static_cast<int>(offsetXLeft) - anchor->getWidth() - getWidth();
        setTopLeftPosition(x, y);
        return;
    }
    // Both stay zero without an anchor, which places the popup relative to the parent's origin.
    juce::Point<int> a;
    juce::Rectangle<int> r;
    if (anchor != nullptr)
    {
        a = parent->getLocalPoint(anchor, juce::Point<int>());
        r = anchor->getLocalBounds();
    }
    const int y = static_cast<int>(offsetY) + a.y + r.getHeight() / 2 - getHeight() / 2;
    int x;
    // The right side needs room for the offset, the popup, the anchor and a gap of 5. With offsetX
    // 0, popup 131 and an anchor at 300 that is 40 wide, this comes to 476, so a parent 470 wide
    // sends the popup left, to x 164 if offsetXLeft is 0.
    if (placedLeft || parent->getWidth() < static_cast<int>(offsetX) + getWidth() + (a.x + r.getWidth() + 5))
    {
        placedLeft = true;
        x = static_cast<int>(offsetXLeft) - getWidth() + a.x - 5;
    }
    else
    {
        const bool onLeft = anchor != nullptr && anchor->GetTooltipOnLeft();
        placedLeft = onLeft;
        x = onLeft ? static_cast<int>(offsetXLeft) - getWidth() + a.x + r.getWidth() + 5
                   : static_cast<int>(offsetX) + a.x + r.getWidth() + 5;
    }
    setTopLeftPosition(x, y);
}

void TooltipComponent::PaintDrawables(juce::Graphics& g)
{
    if (current.content != nullptr)
    {
        SmartComponent::PaintDrawables(g);
        return;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Path path;
    // The tip touches the edge that faces the anchor, at half height. At bubble height 30 it lies
    // at y 15 and the pointer's base runs from y 10 to 20.
    if (placedLeft)
        path.addTriangle(w, bubbleHeight / 2.0f, w - pointerWidth, pointerInset, w - pointerWidth,
                         bubbleHeight - pointerInset);
    else
        path.addTriangle(0.0f, bubbleHeight / 2.0f, pointerWidth, pointerInset, pointerWidth,
                         bubbleHeight - pointerInset);
    // The body leaves out the pointer's strip, so the text is centred in the rounded part alone.
    const juce::Rectangle<float> body(placedLeft ? 0.0f : pointerWidth, 0.0f, w - pointerWidth, h);
    path.addRoundedRectangle(body, GetRoundedCornersSize());
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
    {
        g.setColour(GetBackground().GetColour());
        g.fillPath(path);
    }
    g.setColour(GetTextDrawable().GetColour());
    g.setFont(GetTextDrawable().GetFont());
    g.drawText(Tarvel::ToJuceString(TDrawable::GetText()), body, juce::Justification::centred, true);
}

} // namespace Tarvel::JuceTarvelLib
