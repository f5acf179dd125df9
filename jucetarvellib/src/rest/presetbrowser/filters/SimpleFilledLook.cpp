// How the filter item panel dresses its items: colours, state images, the per-item refresh that
// shows an item selected, available, obscured or hidden, the per-item image and title, and the
// colour reported to listeners.

#include <cmath>

#include "CLog.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponentSignals.h"
#include "rest/presetbrowser/filters/SimpleFilledSignals.h"
#include "core/graphics/AttributeValue.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/graphics/TextDrawable.h"
#include "core/presets/data/PresetFiles.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"
#include "rest/presetbrowser/filters/SmartFilledComponent.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// UnsetColour is the marker for a colour that was not configured. Comparing with it is how the
// code below chooses between a configured colour and its fallback.
bool IsSet(juce::Colour colour)
{
    return colour != UnsetColour;
}

// Turns a fraction into the byte that withAlpha takes. Values at or below 0 give 0 and values at
// or above 1 give 255, so the cast to a byte cannot wrap; in between, 0.5 gives 127.5, which
// lround takes to 128.
uint8_t HighlightAlphaByte(float alpha)
{
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::lround(alpha * 255.0f));
}
} // namespace

// Runs the base step first, then takes the drawables it finds on the panel away from it.
// ConfigureItem later copies them into an item, so an item configured before this point gets none
// of them.
void SimpleFilledComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The panel's own drawables become the templates every item copies.
    itemTemplates = std::move(GetAddedDrawables());
    // A moved-from container is valid but its contents are unspecified; the clear guarantees that
    // the panel stops drawing the templates itself.
    GetAddedDrawables().clear();
    // With no columns the width below would divide by zero, so the templates are kept but left
    // with the bounds and context they came with.
    const int n = attributes.elemByRow;
    if (n <= 0)
        return;
    // The gaps lie between columns only, hence n - 1 of them. With a width of 320, three columns,
    // padding 10 and a render scale of 1, an item is (320 - 20) / 3 = 100 wide.
    const float w = (static_cast<float>(getWidth()) - static_cast<float>(n - 1) * attributes.padding * renderScale) /
                    static_cast<float>(n);
    for (auto& drawable : itemTemplates)
    {
        // Read before the parent area is replaced, then applied again so that the same bounds now
        // refer to one item cell instead of the whole panel.
        const juce::Rectangle<float> bounds = drawable->GetBounds();
        drawable->SetParentArea({0.0f, 0.0f, w, static_cast<float>(attributes.itemHeight)});
        drawable->SetBoundsInParent(bounds);
        drawable->SetRenderContext(GetRenderContext());
    }
}

// Shared by ConfigureItem and by the title buttons of RefreshTitle, which is why it takes a plain
// Button. It sets both the stored colours for later state changes and the current drawable, which
// shows the present state. It also registers the panel as listener, so call it once for a new
// button and not as a way to refresh colours.
void SimpleFilledComponent::ApplyItemColours(Button& button)
{
    const juce::Colour text = PanelTextColour();
    button.GetCurrentDrawable().SetTextColour(text);
    button.SetTextColourInactive(text);
    button.SetBackgroundColourActive(attributes.itemActiveColour);
    if (button.GetToggleState() && IsSet(attributes.itemActiveColour))
        button.GetCurrentDrawable().SetBackgroundColour(attributes.itemActiveColour);
    button.SetBackgroundColourInactive(attributes.itemBackgroundColour);
    // The active colour needs both a toggled button and a configured colour; a toggled button
    // without one keeps the ordinary item background.
    button.GetCurrentDrawable().SetBackgroundColour(button.GetToggleState() && IsSet(attributes.itemActiveColour)
                                                        ? attributes.itemActiveColour
                                                        : attributes.itemBackgroundColour);
    button.SetDisableColour(attributes.itemDisableColour);
    button.GetCurrentDrawable().SetBorderColour(GetCurrentDrawable().GetBorder().GetColour());
    button.SetBorderColourActive(attributes.borderColourActive);
    // An unset hover colour is not passed on, so the button keeps whatever hover colour it already
    // has.
    if (IsSet(attributes.itemHoverColour))
        button.SetHoverColour(attributes.itemHoverColour);
    button.SetAttributeValue("alpha-hit-test", AttributeValue(true));
    // Paired with the RemoveListener calls in DeleteForeignChildren, which undo this before a
    // title button is deleted.
    AddListener(&button, this);
}

// Gives a new item its look: size, font, toggle images, colours, edit limits, border and copies of
// the template drawables. Nothing here depends on the item's name or selection; RefreshItem
// applies those afterwards.
void SimpleFilledComponent::ConfigureItem(EditableButton& item)
{
    item.SetRenderContext(GetRenderContext());
    // The item starts as a square of the scaled height, truncated to whole pixels: a height of 25
    // at a scale of 1.5 gives 37, not 37.5.
    const int height = static_cast<int>(static_cast<float>(attributes.itemHeight) * renderScale);
    item.setSize(height, height);
    item.GetCurrentDrawable().SetFont(GetCurrentDrawable().GetTextDrawable().GetFont(), false);
    if (attributes.icon.enabled)
        item.SetIconFont(attributes.icon);

    ToggleAttributes toggle;
    // Items of a preview panel do not toggle.
    toggle.toggleable = !attributes.previewPanel;
    toggle.triggerOnMouseDown = true;
    toggle.leftClickOnly = true;
    toggle.imgOn = attributes.imageOn;
    toggle.imgOff = attributes.imageOff;
    // A missing hover image falls back to the normal image of the same on or off state, so
    // hovering does not leave the item without a picture.
    toggle.imgHoverOn = attributes.imageOnHover.empty() ? attributes.imageOn : attributes.imageOnHover;
    toggle.imgHoverOff = attributes.imageOffHover.empty() ? attributes.imageOff : attributes.imageOffHover;
    toggle.imgDisable = attributes.imageDisable;
    toggle.textColourActive = attributes.textColourActive;
    toggle.textColourHover = attributes.textColourHover;
    toggle.backgroundActive = attributes.itemActiveColour;
    toggle.borderActive = attributes.borderColourActive;
    toggle.borderHover = attributes.borderHoverColour;
    toggle.hoverActiveColour = attributes.hoverActiveColour;
    item.SetToggleAttributes(toggle);
    ApplyItemColours(item);

    item.SetEditorRestrictions(editMaxLength, editCharacters);
    item.SetMaxShownCharacters(attributes.charactersBeforeEllipsis);
    // Zero is taken to mean that the panel sets no justification, and 36 is used in its place.
    int32_t justification = GetCurrentDrawable().GetTextDrawable().GetJustification();
    item.GetCurrentDrawable().GetTextDrawable().SetJustification(justification == 0 ? 36 : justification);

    const StrokeDrawable& border = GetCurrentDrawable().GetBorder();
    // Both conditions are needed: a border that is switched on but has no thickness leaves the
    // item without one. SetActiveTextColour repeats this test and must stay in step with it.
    if (GetCurrentDrawable().GetBorderOn() && border.GetThickness() > 0.0f)
    {
        item.GetCurrentDrawable().SetBorderOn(true);
        item.SetBorderColourActive(IsSet(attributes.borderColourActive) ? attributes.borderColourActive
                                                                        : attributes.textColourActive);
        // The hover border is picked in three steps. Without an active border colour it is the
        // active text colour at this alpha; otherwise the configured hover colour wins; failing
        // that, it is the active border colour at this alpha. A highlight alpha of 0.4 gives the
        // byte 102.
        const uint8_t alpha = HighlightAlphaByte(attributes.highlightAlpha);
        juce::Colour hover;
        if (!IsSet(attributes.borderColourActive))
            hover = attributes.textColourActive.withAlpha(alpha);
        else if (IsSet(attributes.borderHoverColour))
            hover = attributes.borderHoverColour;
        else
            hover = attributes.borderColourActive.withAlpha(alpha);
        toggle.borderHover = hover;
        // The item was handed the toggle record before the hover border was worked out, so the
        // changed record has to be passed again.
        item.SetToggleAttributes(toggle);
    }
    bool copied = false;
    for (const auto& drawable : itemTemplates)
        if (auto copy = CopyDrawable(drawable.get()))
        {
            // The copy must ask the item, not the panel it was copied from, to repaint. The
            // handler points at the item, which also holds the copy.
            copy->SetRepaintHandler(&item);
            item.GetAddedDrawables().push_back(std::move(copy));
            copied = true;
        }
    // The qualified name calls SmartComponent's own version and bypasses any override. It is
    // skipped when no template gave a copy, as there is then nothing new to lay out.
    if (copied)
        item.SmartComponent::UpdateChildrenLayout();
}

// The index is ignored here, so items differ only by selection. Only Obscure gives a selected item
// the active colour: in Show mode a selected item receives the plain background from this method.
juce::Colour SimpleFilledComponent::GetItemColour(size_t, bool selected)
{
    if (attributes.notMatching == NotMatchingMode::Obscure && selected)
        return attributes.itemActiveColour;
    return attributes.itemBackgroundColour;
}

// Recomputes what one item shows from its text, the selection and the availability. The steps
// build on each other: the mode decides visibility, toggle and enabled state first, then the title
// copies those results, then the hook runs, and the repaint comes last.
void SimpleFilledComponent::RefreshItem(size_t index)
{
    if (index >= items.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    // Stays set through the title refresh, the hook and the repaint call, and is cleared before
    // the accessibility step.
    inRefresh = true;
    EditableButton& item = *items[index];
    const std::string name = TextOf(item);
    bool selected = IsItemSelected(name);
    const bool available = IsItemAvailable(name);
    switch (attributes.notMatching)
    {
    case NotMatchingMode::Show:
        item.setVisible(index < shownCount);
        item.SetToggleState(selected);
        item.GetCurrentDrawable().SetBackgroundColour(GetItemColour(index, selected));
        break;
    // An item must be both available and within shownCount to be seen. With shownCount 5, index 5
    // is hidden even when it is available.
    case NotMatchingMode::Hide:
        item.setVisible(available && index < shownCount);
        item.SetToggleState(selected);
        if (!available)
        {
            // An unavailable item loses its toggle, and the local flag is cleared with it so that
            // the title and OnItemRefreshed below also treat it as unselected.
            item.SetToggleState(false);
            selected = false;
        }
        break;
    case NotMatchingMode::Obscure:
    {
        item.SetToggleState(selected);
        juce::Colour text = PanelTextColour();
        // The byte 102 is 40 percent opacity. The cast picks the overload that takes a byte rather
        // than the one that takes a fraction.
        if (!available && !selected)
            text = text.withAlpha(static_cast<uint8_t>(102));
        item.SetTextColourInactive(text);
        // The new inactive colour is only stored by the line above; this applies the colour that
        // fits the toggle state, so the toggle has to be set first.
        item.UpdateTextColour(item.GetToggleState());
        // A selected item stays enabled and undimmed even when it is unavailable.
        item.setEnabled(available || selected);
        item.GetCurrentDrawable().SetBackgroundColour(GetItemColour(index, selected));
        item.setVisible(index < shownCount);
        break;
    }
    }
    item.GetCurrentDrawable().SetTextDisplay(!attributes.elementResize);
    if (attributes.elementResize)
    {
        item.SetAttributeValue("check-bounds", AttributeValue(false));
        const auto& b = elementBounds;
        item.setBounds(static_cast<int>(static_cast<float>(b[0]) * renderScale + static_cast<float>(item.getX())),
                       static_cast<int>(static_cast<float>(b[1]) * renderScale + static_cast<float>(item.getY())),
                       static_cast<int>(static_cast<float>(b[2]) * renderScale),
                       static_cast<int>(static_cast<float>(b[3]) * renderScale));
        if (const std::string image = GetItemImage(name, false, true); !image.empty())
            item.SetImageAttribute("bg-image", image, true);
        else
        {
            // Items are refreshed in place, so both picture attributes are removed to keep an
            // earlier picture from staying on an item that no longer has one.
            item.RemoveAttribute("bg-image");
            item.RemoveAttribute("bg-image-hover");
        }
    }
    if (attributes.titleOutOfElement)
        RefreshTitle(item, name, selected, available);
    OnItemRefreshed(item, name, selected, available);
    // The item whose index is in wholeItemRepainted is not repainted here; for the others the
    // repaint covers everything changed above.
    if (wholeItemRepainted != index)
        item.repaint();
    inRefresh = false;
    // Items that are their own accessible elements follow the panel in its layer's Tab order.
    if (AccessibilityLayer* layer = GetAccessibilityLayer(); layer != nullptr && !arrowKeyNavigation)
    {
        const auto& order = layer->GetChildren();
        const auto listed = [&order](const juce::Component* c) { return std::find(order.begin(), order.end(), c); };
        // Refreshing runs many times for the same item, so it is added only when the layer does
        // not list it yet.
        if (listed(&item) == order.end())
        {
            const auto own = listed(this);
            // The offset grows with each successful insertion, which keeps items in the order they
            // were first refreshed. With the panel at place 4 and an offset of 1, one item goes in
            // at 5 and the next at 6. A panel the layer does not list counts as place -1.
            const int position = own == order.end() ? -1 : static_cast<int>(own - order.begin());
            if (layer->AddChild(&item, position + accessibilityInsertOffset))
                ++accessibilityInsertOffset;
        }
    }
}

// Removes children left from an earlier name of a reused item. Both kept names end in the item's
// current text, so once an item changes from "Bass" to "Lead", its title for "Bass" matches
// neither and goes.
void SimpleFilledComponent::DeleteForeignChildren(EditableButton& item, const std::string& keep1,
                                                  const std::string& keep2)
{
    // Gathered first and deleted in a second pass, because deleting while walking by index would
    // shift the children still to be visited.
    std::vector<SmartComponent*> foreign;
    for (size_t c = 0; c < item.GetSmartChildCount(); ++c)
        if (SmartComponent* child = item.GetSmartChild(static_cast<int>(c)))
            if (const std::string childName = child->getName().toStdString(); childName != keep1 && childName != keep2)
                foreign.push_back(child);
    for (SmartComponent* child : foreign)
    {
        // A subtype panel sits in a zoomable view, which keeps it out of its child records.
        SmartComponent* first = child->GetSmartChildCount() > 0 ? child->GetSmartChild(0) : nullptr;
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(child))
            first = zoomable->GetAttached();
        if (auto* panel = dynamic_cast<SmartFilledComponent*>(first))
        {
            // The panel inside must be detached and stop reporting to this one while it still
            // exists; deleting the child comes after both. The cast gives null for a missing first
            // child, so that case needs no test of its own.
            panel->DetachFromFilter();
            RemoveListener(panel, this);
        }
        RemoveListener(child, this);
        item.DeleteSmartChild(child);
    }
}

// Finds or creates the label beside an item, then updates its text, colour and state. The title is
// recorded as the item's smart child, which is how later calls find and delete it, but it is added
// to the panel as a visible component, so its position is in panel coordinates.
void SimpleFilledComponent::RefreshTitle(EditableButton& item, const std::string& name, bool selected, bool available)
{
    const std::string panelName = getName().toStdString();
    // OnItemLaidOut builds the same string to find the title; change both together or titles stop
    // following their items.
    const std::string titleName = panelName + " title " + name;
    const std::string zoomName = panelName + " subtypes filter zoomable " + name;
    DeleteForeignChildren(item, titleName, zoomName);
    const auto& b = titleBounds;
    const int tx = static_cast<int>(static_cast<float>(b[0]) * renderScale + static_cast<float>(item.getX()));
    const int ty = static_cast<int>(static_cast<float>(b[1]) * renderScale + static_cast<float>(item.getY()));
    const int th = static_cast<int>(static_cast<float>(b[3]) * renderScale);
    juce::Font font = item.GetCurrentDrawable().GetTextDrawable().GetFont();
    // Changes a local copy, so the item's own font keeps its size. A ratio of 0.7 turns a height
    // of 20 into 14.
    font.setHeight(font.getHeight() * static_cast<float>(attributes.titleFontRatio));
    SmartComponent* title = item.GetChild(titleName, false);
    if (attributes.isTitleButton)
    {
        // An existing title button needs only its toggle brought up to date here; fonts, colours
        // and listener were set when it was created.
        if (auto* button = dynamic_cast<Button*>(title))
            button->SetToggleState(selected);
        else
        {
            auto* created = new Button(titleName, true);
            created->SetRenderContext(GetRenderContext());
            ApplyItemColours(*created);
            created->SetAttributeValue("check-bounds", AttributeValue(false));
            created->GetCurrentDrawable().GetTextDrawable().SetJustification(attributes.titleJustification);
            created->GetCurrentDrawable().SetFont(font, false);
            created->SetBorderColourActive(attributes.borderColourActive);
            created->GetCurrentDrawable().SetBorderOn(true);
            // The button is as wide as its text plus 20 pixels: a text of 83.2 pixels is rounded
            // up to 84 and gives 104. The width in titleBounds is not used for buttons.
            const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(name))) + 20;
            created->setBounds(tx, ty, width, th);
            item.AddSmartChild(created);
            created->setVisible(true);
            // JUCE gives a component one parent at a time, so this leaves the panel as the parent;
            // that is why tx and ty include the item's own position.
            addAndMakeVisible(created);
            created->SetToggleState(selected);
            title = created;
        }
    }
    else if (title == nullptr)
    {
        auto* created = new SmartComponent(titleName);
        // A plain label lets clicks through to whatever lies beneath it, unlike the button
        // variant, which is clickable itself.
        created->setInterceptsMouseClicks(false, false);
        created->SetAttributeValue("check-bounds", AttributeValue(false));
        created->SetRenderContext(GetRenderContext());
        created->GetCurrentDrawable().GetTextDrawable().SetJustification(attributes.titleJustification);
        created->GetCurrentDrawable().SetFont(font, false);
        created->SetDisableColour(item.GetDisabledDrawable().GetTextDrawable().GetColour());
        created->setBounds(tx, ty, static_cast<int>(static_cast<float>(b[2]) * renderScale), th);
        item.AddSmartChild(created);
        created->setVisible(true);
        addAndMakeVisible(created);
        title = created;
    }
    if (title != nullptr)
    {
        // Runs for new and existing titles alike, since selection, enabled state and availability
        // can change between refreshes. The item's enabled state must already be settled by
        // RefreshItem.
        title->SetDrawableText(name);
        title->GetCurrentDrawable().SetTextColour(
            selected && IsSet(attributes.textColourActive) ? attributes.textColourActive : PanelTextColour());
        title->setEnabled(item.isEnabled());
        title->setVisible(available);
    }
}

// Empty hook for subclasses. It receives the selection after RefreshItem has corrected it for
// hidden items and runs before the item is repainted.
void SimpleFilledComponent::OnItemRefreshed(EditableButton&, const std::string&, bool, bool) {}

// Brings the item and its title into line after the layout has placed the item. An index without
// an item is ignored here, whereas RefreshItem throws for one out of range.
void SimpleFilledComponent::OnItemLaidOut(size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    if (attributes.elementResize)
    {
        const auto& b = elementBounds;
        item->setBounds(static_cast<int>(static_cast<float>(b[0]) * renderScale + static_cast<float>(item->getX())),
                        static_cast<int>(static_cast<float>(b[1]) * renderScale + static_cast<float>(item->getY())),
                        static_cast<int>(static_cast<float>(b[2]) * renderScale),
                        static_cast<int>(static_cast<float>(b[3]) * renderScale));
        item->GetCurrentDrawable().SetRoundedCornersSize(GetRenderScale() * 200.0f);
    }
    if (attributes.titleOutOfElement)
    {
        const std::string text = TextOf(*item);
        // The title exists only once RefreshTitle has run for this text; until then there is
        // nothing to move. This comes after the item's own bounds are set, because the title is
        // placed relative to them.
        if (SmartComponent* title = item->GetChild(getName().toStdString() + " title " + text, false))
        {
            const auto& b = titleBounds;
            const juce::Font font = title->GetCurrentDrawable().GetTextDrawable().GetFont();
            // Must match the width rule in RefreshTitle. The title's font is already reduced by
            // titleFontRatio, so the ratio is not applied again.
            const int width = attributes.isTitleButton
                                  ? static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 20
                                  : static_cast<int>(static_cast<float>(b[2]) * renderScale);
            title->setBounds(
                static_cast<int>(static_cast<float>(b[0]) * renderScale + static_cast<float>(item->getX())),
                static_cast<int>(static_cast<float>(b[1]) * renderScale + static_cast<float>(item->getY())), width,
                static_cast<int>(static_cast<float>(b[3]) * renderScale));
        }
    }
}

// Returns the path of a picture that could be loaded, not the picture, or an empty string. Only
// successes are remembered, so a missing picture is looked for again on the next call and turns up
// once its file exists.
std::string SimpleFilledComponent::GetItemImage(const std::string& name, bool hover, bool useDefault)
{
    const std::string key = hover ? name + "_hover" : name;
    if (const auto found = imageCache.find(key); found != imageCache.end())
        return found->second;
    // Names come from presets and imported bundles: only a plain file name reaches a path.
    if (attributes.imagePath.empty() || !IsPlainFileName(name))
        return {};
    const std::string sub = hover ? "hover/" : "";
    const auto load = [](const std::string& path) {
        return TarvelImageManager::GetInstance()->LoadImage(path).isValid() ? path : std::string();
    };
    // The parts are joined without separators, so imagePath has to end in one and imageType
    // carries no dot: "img/", "Bass" and "png" give "img/Bass.png", or "img/hover/Bass.png" for
    // hover.
    std::string image = load(attributes.imagePath + sub + name + "." + attributes.imageType);
    if (image.empty() && useDefault)
        image = load(attributes.imagePath + sub + "default." + attributes.imageType);
    // The path of the default picture is also stored under the item's own key, so a picture added
    // later for that name is not seen until the entry is erased.
    if (!image.empty())
        imageCache[key] = image;
    return image;
}

// Reads a hex colour, with or without a 0x prefix, and applies it to the items that exist now.
// Text that cannot be read resets the colour to unset rather than keeping the previous one.
void SimpleFilledComponent::SetActiveTextColour(const std::string& text)
{
    juce::Colour colour = UnsetColour;
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)
        digits = digits.substr(2);
    // These checks mean stoul cannot throw: there is at least one digit, only hex digits, and at
    // most eight, which fit 32 bits. The digits are alpha, red, green, blue, so "0xFFFF0000" is
    // opaque red, while "FF0000" has an alpha of 0.
    if (!digits.empty() && digits.size() <= 8 &&
        digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
        colour = juce::Colour(static_cast<uint32_t>(std::stoul(digits, nullptr, 16)));
    attributes.textColourActive = colour;
    attributes.titleTextSelectedColour = colour;
    const StrokeDrawable& border = GetCurrentDrawable().GetBorder();
    const bool bordered = GetCurrentDrawable().GetBorderOn() && border.GetThickness() > 0.0f;
    for (const auto& item : items)
    {
        item->SetTextColourActive(colour);
        item->UpdateTextColour(item->GetToggleState());
        if (bordered)
        {
            // Same fallback as in ConfigureItem: the border follows the text colour only when it
            // has no active colour of its own.
            item->SetBorderColourActive(IsSet(attributes.borderColourActive) ? attributes.borderColourActive : colour);
            item->UpdateBorderColour(item->GetToggleState());
        }
    }
    // Must come after the two attributes are set, because the reported colour is worked out from
    // them.
    NotifyListenersColour();
    repaint();
}

// Reports one colour for the panel's state: with nothing selected the title colour or else the
// panel's text colour, with a selection the selected title colour or else the active text colour.
void SimpleFilledComponent::NotifyListenersColour()
{
    juce::Colour colour;
    if (GetSelectedItems().empty())
        colour = IsSet(attributes.titleTextColour) ? attributes.titleTextColour : PanelTextColour();
    else
        colour = IsSet(attributes.titleTextSelectedColour) ? attributes.titleTextSelectedColour
                                                           : attributes.textColourActive;
    // Sent as eight upper-case hex digits with alpha first, such as "FFFF0000", a form that
    // SetActiveTextColour can read back.
    EmitIfCreated(m_signals->updateListenersColour, colour.toDisplayString(true).toUpperCase().toStdString());
}

} // namespace Tarvel::JuceTarvelLib
