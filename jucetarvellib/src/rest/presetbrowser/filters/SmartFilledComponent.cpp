/*
 * Lets a filter item panel show and change the state of a shared SearchFilter, and fall back to
 * its own SimpleFilledComponent state while no filter is bound. Bind registers the panel as a
 * view; from then on queries read the filter, picks and clicks are passed to it, and the filter
 * drives the panel back through SetItems, RefreshFromFilter and ForgetFilter. The link is a raw
 * pointer on both sides, so it has to be cut from whichever side goes first. The later classes
 * change how items are refreshed, laid out or toggled: one accepts typed names, one sizes items to
 * an image file, one places a picture over each item.
 */
#include "rest/presetbrowser/filters/SmartFilledComponent.h"

#include <cmath>
#include <filesystem>

#include "core/graphics/AttributeValue.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TextDrawable.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/lists/ResultList.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// ---- Bound panel ---------------------------------------------------------------------------

SmartFilledComponent::SmartFilledComponent(const std::string& name, const FilledComponentAttributes& record)
    : SimpleFilledComponent(name, record)
{
}

// The filter holds this panel as a view, so it must be taken off the filter's list before the
// panel is gone.
SmartFilledComponent::~SmartFilledComponent()
{
    DetachFromFilter();
}

std::unique_ptr<SmartFilledComponent> SmartFilledComponent::Create(const XmlNode& node, const std::string& name,
                                                                   SShared& context)
{
    auto panel = std::make_unique<SmartFilledComponent>(name, GetFilledComponentAttributes(node, context));
    panel->context = &context;
    return panel;
}

// Should run before InitAfterAllGUILoaded, because the default selection reaches the filter only
// if one is bound by then. A null filter leaves the panel working from its own state.
void SmartFilledComponent::Bind(SearchFilter* searchFilter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    filter = searchFilter;
    if (filter != nullptr)
        filter->AddView(this);
}

void SmartFilledComponent::DetachFromFilter()
{
    if (filter != nullptr)
        filter->RemoveView(this);
    // Clearing the pointer makes a second call do nothing, so an explicit detach followed by the
    // destructor is fine.
    filter = nullptr;
}

void SmartFilledComponent::InitAfterAllGUILoaded()
{
    SimpleFilledComponent::InitAfterAllGUILoaded();
    if (!attributes.defaultSelected.empty())
    {
        if (filter != nullptr)
            filter->SetSelectedItems({attributes.defaultSelected}, true);
        EmitSelectedNames();
    }
    UpdateChildrenLayout();
    // A panel holding nothing but its fixed item counts as empty: with oneFixedItem set,
    // shownCount 1 emits 1 and shownCount 2 emits 0.
    EmitIsEmpty(shownCount == 0 || (oneFixedItem && shownCount == 1) ? 1 : 0);
}

// This and the next three queries answer from the filter while one is bound, so panels sharing a
// filter agree; otherwise the base panel's own state answers.
std::vector<std::string> SmartFilledComponent::GetSelectedItems()
{
    return filter != nullptr ? filter->GetSelectedItems() : SimpleFilledComponent::GetSelectedItems();
}

std::vector<std::string> SmartFilledComponent::GetItems()
{
    return filter != nullptr ? filter->items : SimpleFilledComponent::GetItems();
}

bool SmartFilledComponent::IsItemAvailable(const std::string& name)
{
    return filter != nullptr ? filter->IsItemAvailable(name) : SimpleFilledComponent::IsItemAvailable(name);
}

bool SmartFilledComponent::IsItemSelected(const std::string& name)
{
    return filter != nullptr ? filter->IsItemSelected(name) : SimpleFilledComponent::IsItemSelected(name);
}

// While bound, the base AddItem is not called: the name goes into the filter's sets and list as
// available and selected, and the panel gets it back through the filter's reload.
void SmartFilledComponent::AddItem(const std::string& name)
{
    if (filter == nullptr)
        return SimpleFilledComponent::AddItem(name);
    filter->available.insert(name);
    filter->selected.insert(name);
    filter->items.push_back(name);
    filter->SetAvailableItems(filter->items);
    // The panels take the longer list.
    filter->OnItemsLoaded(filter->items);
}

void SmartFilledComponent::SetItemSelected(bool selected, const std::string& name, bool additive, bool notify)
{
    if (filter != nullptr)
    {
        // An empty name and the add item's caption are not real names, so neither the filter nor
        // the base panel gets them.
        if (name.empty() || name == GetAddItemText())
            return;
        filter->ToggleItem(name, additive, true);
    }
    SimpleFilledComponent::SetItemSelected(selected, name, additive, notify);
}

void SmartFilledComponent::SetItemsSelected(const std::vector<std::string>& names, bool additive, bool notify)
{
    if (filter == nullptr)
        return SimpleFilledComponent::SetItemsSelected(names, additive, notify);
    // The empty name goes to the filter ahead of the real ones, so the filter is called even when
    // names is empty.
    filter->ToggleItem({}, additive, false);
    for (const std::string& name : names)
        SetItemSelected(true, name, additive, notify);
}

void SmartFilledComponent::ClearSelection(bool refilter)
{
    if (filter == nullptr)
        return SimpleFilledComponent::ClearSelection(refilter);
    filter->Clear(refilter);
}

juce::Colour SmartFilledComponent::GetItemColour(size_t index, bool selected)
{
    // The sign is tested before the cast because a markedIndex of -1, meaning no marked item,
    // would turn into a huge unsigned value. The fallback colour is white at 40% opacity (alpha
    // 0x66 of 0xFF).
    if (filter != nullptr && filter->markedIndex >= 0 && static_cast<size_t>(filter->markedIndex) == index)
        return attributes.itemHoverColour != UnsetColour ? attributes.itemHoverColour : juce::Colour(0x66FFFFFFu);
    return SimpleFilledComponent::GetItemColour(index, selected);
}

// Returns whether the item is first and whether it is last in its row. With no columns set,
// neither is true.
std::pair<bool, bool> SmartFilledComponent::RowEnds(int index) const
{
    const int columns = attributes.elemByRow;
    if (columns <= 0)
        return {false, false};
    // Here only the row beginning at firstShownIndex counts: with 4 columns and firstShownIndex 2,
    // index 2 is first and index 5 is last (5 + 1 == 4 + 2).
    if (firstShownIndex != -1)
        return {index == firstShownIndex, index + 1 == columns + firstShownIndex};
    // Rows are counted from index 0: with 4 columns, index 4 starts the second row and index 7
    // ends it. With one column an item is both first and last.
    return {index == 0 || index % columns == 0, (index + 1) % columns == 0};
}

// Splits clicks by mode. A preview panel never runs the base click handling: bound, it asks the
// filter for a preview; unbound, it ignores the click. Other panels run the base handling, after
// telling the filter if there is one.
void SmartFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (filter == nullptr)
    {
        if (!attributes.previewPanel)
            SimpleFilledComponent::onSmartComponentClicked(component, e);
        return;
    }
    if (!attributes.previewPanel)
    {
        filter->OnItemClicked(attributes.closeOnClick);
        SimpleFilledComponent::onSmartComponentClicked(component, e);
        // Focus moves last, once the click has been handled. The controller, its view and the
        // result list may each be absent, and then focus stays where it is.
        if (focusResultsOnClick && filter->controller != nullptr && filter->controller->browserView != nullptr)
            if (ResultList* results = filter->controller->browserView->GetResultList())
                results->grabKeyboardFocus();
        return;
    }
    if (component == nullptr)
        return;
    // Without elementResize the size follows the render scale, so a scale of 1.5 gives 15; with it
    // the size is a fixed 100.
    const int size = attributes.elementResize ? 100 : static_cast<int>(10.0f * renderScale);
    int index = -1;
    const std::string text = component->GetText();
    // The item is matched by its text rather than by pointer, so if two items share a text the
    // first one decides the row position.
    for (size_t i = 0; i < items.size(); ++i)
        if (TextOf(*items[i]) == text)
        {
            index = static_cast<int>(i);
            break;
        }
    const auto [first, last] = RowEnds(index);
    filter->PreviewItem(component, size, first, last);
}

void SmartFilledComponent::SetItems(const std::vector<std::string>& names, bool remember, bool clearRemembered)
{
    SimpleFilledComponent::SetItems(names, remember, clearRemembered);
}

// Redraws existing items from the filter's current state without rebuilding the list; a changed
// set of names comes through SetItems instead.
void SmartFilledComponent::RefreshFromFilter()
{
    for (size_t i = 0; i < shownCount && i < items.size(); ++i)
        RefreshItem(i);
    NotifyListenersColour();
}

// The filter's side of the separation: it only drops the pointer and does not call RemoveView,
// unlike DetachFromFilter. Comparing with gone keeps a notice about some other filter from
// unbinding this panel.
void SmartFilledComponent::ForgetFilter(const SearchFilter* gone)
{
    if (filter == gone)
        filter = nullptr;
}

// JUCE's removeChildComponent does not delete the child, so ownership of the panel is unchanged.
void SmartFilledComponent::RemoveFromParent()
{
    if (juce::Component* parent = getParentComponent())
        parent->removeChildComponent(this);
}

// ---- Add item typed into -------------------------------------------------------------------

EditableSmartFilledComponent::EditableSmartFilledComponent(const std::string& name,
                                                           const FilledComponentAttributes& record)
    : SmartFilledComponent(name, record)
{
    clickModifierAllowed = false;
}

std::unique_ptr<EditableSmartFilledComponent>
EditableSmartFilledComponent::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    auto panel = std::make_unique<EditableSmartFilledComponent>(name, GetFilledComponentAttributes(node, context));
    panel->context = &context;
    // Only the element's own width counts, not its style's.
    panel->lastItemWidth = 100;
    // A missing attribute keeps the width of 100, while one that yields no integer gives 0.
    // Clamping comes before the narrowing cast, so 3000000000 becomes 2147483647 instead of
    // wrapping.
    if (const XmlAttribute* width = FindAttribute(node, "edit-width"))
        panel->lastItemWidth = static_cast<int>(
            std::clamp<int64_t>(LeadingInteger(std::string(ValueOf(*width))).value_or(0), INT32_MIN, INT32_MAX));
    panel->panelColour = TColour::GetColourAttributeOrDefault("edit-text-color", &node, context.GetNodeStyle(&node),
                                                              juce::Colour(0xFFFFFFFFu), context);
    return panel;
}

// Handles only the last shown item, which serves as the add item. Switching it on widens it for
// typing; switching it off either restores its caption and square shape or turns the typed text
// into a new item. Changes made during a refresh are ignored, since they are not the user's.
void EditableSmartFilledComponent::onSmartComponentToggleStateChanged(SmartComponent* component)
{
    SmartFilledComponent::onSmartComponentToggleStateChanged(component);
    auto* item = dynamic_cast<EditableButton*>(component);
    if (inRefresh || item == nullptr || shownCount == 0 || item != GetItem(shownCount - 1))
        return;
    if (item->GetToggleState())
    {
        item->setSize(lastItemWidth, item->getHeight());
        item->GetCurrentDrawable().SetTextColour(panelColour);
        UpdateLayout();
        return;
    }
    const std::string text = TextOf(*item);
    if (text == GetAddItemText())
        item->setSize(item->getHeight(), item->getHeight());
    else if (text.empty())
    {
        item->SetText(GetAddItemText());
        item->setSize(item->getHeight(), item->getHeight());
    }
    else
    {
        // Text is a local copy, and item is not used after this call, because AddItem can hand the
        // panel a new list.
        AddItem(text);
        if (rememberSelections)
            rememberedSelections.emplace_back(text, true);
    }
    UpdateLayout();
}

// ---- Items showing an image file -----------------------------------------------------------

std::unique_ptr<SmartFilledIcon> SmartFilledIcon::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    auto panel = std::make_unique<SmartFilledIcon>(name, GetFilledComponentAttributes(node, context));
    panel->context = &context;
    return panel;
}

void SmartFilledIcon::UpdateAfterChildrenLoading()
{
    // The qualified call goes straight to SmartComponent, so any version of this step in the panel
    // classes between is skipped for icon panels.
    SmartComponent::UpdateAfterChildrenLoading();
}

void SmartFilledIcon::FitWidthToImage(EditableButton& item)
{
    const juce::Image image = item.GetImageAttribute("bg-image");
    const double height = item.getHeight();
    // Keeps the image's proportions: a 200 by 100 image in an item 40 high gives a width of 80. A
    // null image has height 0, which would divide by zero, so the width becomes 0.
    const double width = image.getHeight() > 0 ? std::max(0.0, height * image.getWidth() / image.getHeight()) : 0.0;
    item.setBounds(item.getX(), item.getY(), static_cast<int>(std::lround(width)), item.getHeight());
}

void SmartFilledIcon::OnItemRefreshed(EditableButton& item, const std::string& name, bool, bool)
{
    // The attribute holds the path already shown, so an unchanged item is not loaded and resized
    // on every refresh.
    if (item.GetStringAttribute("bg-image") == name)
        return;
    std::error_code status;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable path is treated like a missing file and the item loses its image.
    if (!std::filesystem::exists(name, status))
    {
        item.RemoveAttribute("bg-image");
        return;
    }
    item.SetImageAttribute("bg-image", name, false);
    FitWidthToImage(item);
}

// Layout can change an item's height, so the width is worked out again from the image. Items
// without an existing file keep the size that layout gave them.
void SmartFilledIcon::OnItemLaidOut(size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    std::error_code status;
    if (const std::string path = item->GetStringAttribute("bg-image");
        !path.empty() && std::filesystem::exists(path, status))
        FitWidthToImage(*item);
}

// ---- Items with a picture ------------------------------------------------------------------

SmartFilledWithImage::SmartFilledWithImage(const std::string& name, const FilledComponentAttributes& record)
    : SmartFilledComponent(name, record)
{
    arrowKeyNavigation = false;
    accessibilitySuffix = kTabSuffix;
    // Makes the inherited click handler move keyboard focus to the result list after a pick.
    focusResultsOnClick = true;
}

std::unique_ptr<SmartFilledWithImage> SmartFilledWithImage::Create(const XmlNode& node, const std::string& name,
                                                                   SShared& context)
{
    auto panel = std::make_unique<SmartFilledWithImage>(name, GetFilledComponentAttributes(node, context));
    panel->context = &context;
    panel->ReadImageAttributes(node, context);
    return panel;
}

// The values are kept unscaled; the render scale is applied where they are used, so an
// image-corner of 8 at scale 1.5 rounds by 12.
void SmartFilledWithImage::ReadImageAttributes(const XmlNode& node, SShared& shared)
{
    const XmlNode* style = shared.GetNodeStyle(&node);
    imageHorizontalPadding =
        GetIntAttribute("image-horizontal-padding", &node, style, 15, shared.doubleConstants, INT32_MAX);
    imageTopPadding = GetIntAttribute("image-top-padding", &node, style, 15, shared.doubleConstants, INT32_MAX);
    imageCorner = GetIntAttribute("image-corner", &node, style, 0, shared.doubleConstants, INT32_MAX);
}

void SmartFilledWithImage::OnItemRefreshed(EditableButton& item, const std::string& name, bool, bool available)
{
    item.GetCurrentDrawable().SetTextY(0.375f * static_cast<float>(item.getHeight()));
    item.GetCurrentDrawable().GetTextDrawable().SetLayoutMode(TextDrawable::MultiLine);
    const std::string imageName = getName().toStdString() + " image " + name;
    // An item can be reused for another name, so every smart child not named for the current
    // picture is dropped. They are collected first because deleting inside the loop would shift
    // the indices still to be visited.
    std::vector<SmartComponent*> stale;
    for (size_t c = 0; c < item.GetSmartChildCount(); ++c)
        if (SmartComponent* child = item.GetSmartChild(static_cast<int>(c));
            child != nullptr && child->getName().toStdString() != imageName)
            stale.push_back(child);
    for (SmartComponent* child : stale)
    {
        RemoveListener(child, this);
        item.DeleteSmartChild(child);
    }
    const std::string path = filter != nullptr ? filter->GetItemImage(name) : std::string();
    if (path.empty())
        return;
    SmartComponent* image = item.GetChild(imageName, false);
    if (image == nullptr)
    {
        auto* created = new SmartComponent(imageName);
        // The picture lies over the item, so it must let clicks through for the item to receive
        // them.
        created->setInterceptsMouseClicks(false, false);
        created->SetRenderContext(GetRenderContext());
        created->SetDisableColour(item.GetDisabledDrawable().GetTextDrawable().GetColour());
        created->setEnabled(item.isEnabled());
        if (imageCorner > 0)
        {
            created->SetBackgroundImageCorners(true);
            created->GetCurrentDrawable().SetRoundedCorners(0xF);
            created->GetCurrentDrawable().SetRoundedCornersSize(GetRenderScale() * static_cast<float>(imageCorner));
        }
        item.AddSmartChild(created);
        created->setVisible(true);
        // The picture stays the item's smart child, which is how GetChild finds it, but this call
        // makes the panel its JUCE parent. Its bounds are therefore in panel coordinates.
        addAndMakeVisible(created);
        image = created;
        // A new picture has no bounds yet, so it is placed now instead of waiting for the next
        // layout pass.
        OnItemLaidOut(GetItemIndex(&item));
    }
    image->SetImageAttribute("bg-image", path, false);
    image->setVisible(available);
}

void SmartFilledWithImage::OnItemLaidOut(size_t index)
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    // The lookup rebuilds the name from the item's text, so that text must equal the name the
    // picture was created with in OnItemRefreshed; otherwise the picture is not moved.
    SmartComponent* image = item->GetChild(getName().toStdString() + " image " + TextOf(*item), false);
    if (image == nullptr)
        return;
    const float padding = static_cast<float>(imageHorizontalPadding) * renderScale;
    // The side comes from the width alone: an item 120 wide with padding 15 at scale 1 gets a 90
    // by 90 picture, whatever its height.
    const int side = static_cast<int>(static_cast<float>(item->getWidth()) - 2.0f * padding);
    image->setBounds(
        static_cast<int>(static_cast<float>(item->getX()) + padding),
        static_cast<int>(static_cast<float>(item->getY()) + static_cast<float>(imageTopPadding) * renderScale), side,
        side);
}

} // namespace Tarvel::JuceTarvelLib
