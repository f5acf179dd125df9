/*
 * Fills a panel with one button per name and keeps the buttons for reuse: SetItems grows the list
 * when needed, hides surplus items and writes the new texts over the old ones. The selection has
 * no list of its own but is read from the buttons' toggle states, with a sorted cache that is
 * dropped when a toggle or a picked item's text changes. A click runs from onSmartComponentClicked
 * through SetItemSelected to the signals. Those signals exist only once they have been asked for
 * by name, so each emission first checks for one. Options come from an attribute record that the
 * constructor copies and may correct.
 */
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

#include <cfloat>

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "DecimalText.h"
#include "core/component/SmartComponentSignals.h"
#include "rest/presetbrowser/filters/SimpleFilledSignals.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TextDrawable.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Reversed by the split function below as long as no name is empty or holds a comma, since nothing
// is escaped.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// Empty parts are dropped: "a,,b" gives "a" and "b", and an empty text gives no names.
std::vector<std::string> SimpleFilledComponentSplitNames(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(text, parts, ",");
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    return parts;
}

// Four comma-separated integers, or none.
std::vector<int> ReadBounds(const std::string& text)
{
    // Empty parts are already gone, so "1,,2,3,4" still counts as four numbers, while "1,2,3"
    // gives an empty result that the constructor reads as no bounds.
    std::vector<std::string> parts = SimpleFilledComponentSplitNames(text);
    std::vector<int> bounds;
    if (parts.size() != 4)
        return bounds;
    for (const std::string& part : parts)
        bounds.push_back(static_cast<int>(DecimalToInt32(part)));
    return bounds;
}
} // namespace

// Each option is looked up with the node and its style, and falls back to the default given here.
// The item height is the exception: it is required and has no default.
FilledComponentAttributes GetFilledComponentAttributes(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DoubleConstantMap& constants = context.doubleConstants;
    FilledComponentAttributes a;
    const auto integer = [&](std::string_view name, int32_t fallback) {
        return GetIntAttribute(name, &node, style, fallback, constants, INT32_MAX);
    };
    const auto flag = [&](std::string_view name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, style, fallback, constants);
    };
    // Takes a number rather than a plain flag: a result above 0 switches the option on, so 0.5
    // means true, and 0 or a negative value means false.
    const auto expression = [&](std::string_view name, bool fallback) {
        return GetFloatAttribute(name, &node, style, fallback ? 1.0f : 0.0f, constants, FLT_MAX) > 0.0f;
    };
    const auto colour = [&](std::string_view name) {
        return TColour::GetColourAttributeOrDefault(name, &node, style, UnsetColour, context);
    };
    // Constants are expanded in the attribute's own text, not in the fallback.
    const auto text = [&](std::string_view name, const std::string& fallback) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? fallback : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    a.elemByRow = integer("elem-by-row", 0);
    a.maxRows = integer("max-rows", 0);
    a.padding = integer("padding", 0);
    a.bottomPadding = flag("bottom-padding", false);
    a.itemActiveColour = colour("item-active-color");
    a.textColourActive = colour("text-color-active");
    a.borderColourActive = colour("border-color-active");
    a.borderHoverColour = colour("border-hover-color");
    a.textColourHover = colour("text-color-hover");
    a.itemHoverColour = colour("item-hover-color");
    a.hoverActiveColour = colour("hover-active-color");
    a.itemDisableColour = colour("item-disable-color");
    a.itemBackgroundDisableColour = colour("item-bg-disable-color");
    a.itemBorderDisableColour = colour("item-border-disable-color");
    a.defaultSelected = text("default-selected", {});
    a.itemHeight = GetRequiredIntAttribute("item-h", &node, style, constants, {}, INT32_MAX);
    a.itemBackgroundColour = colour("item-bg-color");
    a.titleTextColour = colour("title-text-color");
    a.titleTextSelectedColour = colour("title-text-selected-color");
    if (const XmlAttribute* mode = GetAttribute("not-matching", &node, style))
    {
        // "obscure" and unknown values both leave the record's initial mode in place; the unknown
        // ones are also logged.
        const std::string_view value = ValueOf(*mode);
        if (value == "show")
            a.notMatching = NotMatchingMode::Show;
        else if (value == "hide")
            a.notMatching = NotMatchingMode::Hide;
        else if (value != "obscure")
            CLog::Log("gui", CLog::Warning, "not-matching: unknown mode " + std::string(value));
    }
    a.multipleSelection = flag("multiple-selection", true);
    a.multipleSelectionUsingCommand = flag("multiple-selection-using-command", true);
    a.enableIcon = flag("enable-icon", false);
    if (const XmlAttribute* count = GetAttribute("nb-char-before-ellipsize", &node, style))
    {
        const std::string value(ValueOf(*count));
        // Keeps the leading digits only: "12px" is read as "12", and "-3" as an empty text because
        // the sign is not a digit. The result is capped at INT32_MAX before it is narrowed.
        const size_t digits =
            std::find_if(value.begin(), value.end(), [](char c) { return c < '0' || c > '9'; }) - value.begin();
        a.charactersBeforeEllipsis =
            static_cast<int32_t>(std::min<int64_t>(LeadingInteger(value.substr(0, digits)).value_or(0), INT32_MAX));
    }
    a.imageOn = text("item-bg-img-on", {});
    a.imageOff = text("item-bg-img-off", {});
    a.imageOnHover = text("item-bg-img-on-hover", {});
    a.imageOffHover = text("item-bg-img-off-hover", {});
    a.imageDisable = text("item-bg-img-disable", {});
    a.lastElement = expression("last-element", false);
    a.lastElementName = text("last-element-name", {});
    a.dynamicWidth = flag("dynamic-width", false);
    a.titleOutOfElement = flag("display-title-out-of-element", false);
    a.titleBounds = text("title-bounds", {});
    a.titleFontRatio = GetDoubleAttribute("title-fontsize-ratio", &node, style, 1.0, constants, DBL_MAX);
    if (const XmlAttribute* justification = GetAttribute("title-justification", &node, style))
        a.titleJustification =
            TextDrawable::GetJustificationFromAttribute(std::string(ValueOf(*justification)), "title-justification");
    a.elementResize = flag("element-resize", false);
    a.elementBounds = text("element-bounds", {});
    a.imagePath = text("image-path", {});
    a.imageType = text("image-type", "png");
    a.separator = expression("separator", false);
    a.separatorColour = colour("separator-color");
    a.cross = expression("cross", false);
    a.highlightAlpha = GetFloatAttribute("highlight-alpha", &node, style, 0.6f, constants, FLT_MAX);
    a.previewPanel = flag("preview-panel", false);
    a.closeOnClick = flag("close-on-click", true);
    a.isTitleButton = flag("is-title-button", false);
    a.adaptToChildrenWidth = flag("adapt-to-children-width", false);
    a.itemCornerSize = integer("item-rounded-corners-size", 0);
    a.itemBorderThickness = integer("item-border-thickness", 0);
    a.icon = Button::GetIconAttribute(node, context);
    return a;
}

std::unique_ptr<SimpleFilledComponent> SimpleFilledComponent::Create(const XmlNode& node, const std::string& name,
                                                                     SShared& context)
{
    auto panel = std::make_unique<SimpleFilledComponent>(name, GetFilledComponentAttributes(node, context));
    // Set after construction, so the constructor cannot use the context. The panel keeps a pointer
    // and does not own it.
    panel->context = &context;
    return panel;
}

SimpleFilledComponent::SimpleFilledComponent(const std::string& name, const FilledComponentAttributes& record)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , attributes(record)
    , m_signals(std::make_unique<OwnSignals>())
{
    // The texts are parsed once here. The checks below work on the panel's own copy of the record,
    // so switching an option off does not reach the caller's.
    titleBounds = ReadBounds(attributes.titleBounds);
    elementBounds = ReadBounds(attributes.elementBounds);
    // Titles and resized elements are placed by four numbers; without them the option is off.
    if (attributes.titleOutOfElement && titleBounds.empty())
    {
        CLog::Log("gui", CLog::Warning, name + ": display-title-out-of-element needs four title-bounds");
        attributes.titleOutOfElement = false;
    }
    if (attributes.elementResize && elementBounds.empty())
    {
        CLog::Log("gui", CLog::Warning, name + ": element-resize needs four element-bounds");
        attributes.elementResize = false;
    }
    // A row limit starts the panel collapsed at its first item; the ShowAll slot can lift it
    // later.
    if (attributes.maxRows != 0)
    {
        firstShownIndex = 0;
        showAll = false;
    }
    // One item high until a layout sets the real height.
    setBounds(getX(), getY(), getWidth(), attributes.itemHeight);
}

// The items drop this listener while they and the panel both still exist.
SimpleFilledComponent::~SimpleFilledComponent()
{
    for (auto& item : items)
        RemoveListener(item.get(), this);
}

// Answers items.size() when the component is not an item, so the result has to be checked before
// it is used as an index.
size_t SimpleFilledComponent::GetItemIndex(const juce::Component* component) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == component)
            return i;
    return items.size();
}

std::string SimpleFilledComponent::TextOf(const Button& button)
{
    return button.GetText();
}

juce::Colour SimpleFilledComponent::PanelTextColour()
{
    return GetCurrentDrawable().GetTextDrawable().GetColour();
}

// Tells real names from the add entry and the last element. The last element's name is special
// only while that option is on; otherwise an item with the same text counts as a normal name.
bool SimpleFilledComponent::IsNamedItem(const std::string& text) const
{
    return text != GetAddItemText() && (text != attributes.lastElementName || !attributes.lastElement);
}

// Reads the node alone, without its style. An absent attribute keeps the value set before.
// SetItemText appends the suffix to each item's accessible text.
void SimpleFilledComponent::ReadAccessibilityLayerAttributes(const XmlNode& node, DeclarativeUI::SShared& shared)
{
    if (FindAttribute(node, "simplefilled-arrow-keys-navigation") != nullptr)
        arrowKeyNavigation = GetBoolAttributeOrDefault("simplefilled-arrow-keys-navigation", &node, nullptr,
                                                       arrowKeyNavigation, shared.doubleConstants);
    if (const XmlAttribute* end = FindAttribute(node, "simplefilled-accessibility-title-end"))
        accessibilitySuffix = shared.ExpandConstants(std::string(ValueOf(*end)));
}

void SimpleFilledComponent::EmitSelectedNames()
{
    // Testing for the signal first also avoids gathering and joining the names when nobody has
    // asked for them.
    if (m_signals->selectedNames)
        (*m_signals->selectedNames)(Joined(GetSelectedItems()));
}

void SimpleFilledComponent::EmitIsEmpty(int value)
{
    EmitIfCreated(m_signals->isEmpty, value);
}

// Creates a signal on its first request and registers it under that name. Names not listed here go
// to the base class.
bool SimpleFilledComponent::RegisterSignalImpl(const std::string& name)
{
    OwnSignals& s = *m_signals;
    const auto make = [&](auto& signal) {
        using SignalType = typename std::decay_t<decltype(signal)>::element_type;
        // A second request for the same name reuses the object, so connections already made to it
        // are kept.
        if (!signal)
            signal = std::make_unique<SignalType>();
        RegisterSignal(name, signal.get());
    };
    if (name == "AddOrRemoveNames")
        make(s.addOrRemoveNames);
    else if (name == "SelectedNames")
        make(s.selectedNames);
    else if (name == "ElementClicked")
        make(s.elementClicked);
    else if (name == "ElementClickedString")
        make(s.elementClickedString);
    else if (name == "LastAdditionalElementClicked")
        make(s.lastAdditionalElementClicked);
    else if (name == "UpdateListenersColor")
        make(s.updateListenersColour);
    else if (name == "IsEmpty")
        make(s.isEmpty);
    else if (name == "Reorganized")
        make(s.reorganized);
    else if (name == "DisablePrevious")
        make(s.disablePrevious);
    else if (name == "DisableNext")
        make(s.disableNext);
    else if (name == "HideSeeAll")
        make(s.hideSeeAll);
    else
        return SmartComponent::RegisterSignalImpl(name);
    return true;
}

bool SimpleFilledComponent::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (name == "FillWithNames")
        RegisterSlot<Text>(name, [this](const std::string& text) {
            // The filled names are also selected: "a,b" gives two items, both toggled on. The
            // items have to exist before SelectItems can find them.
            const std::vector<std::string> names = SimpleFilledComponentSplitNames(text);
            SetItems(names, false, true);
            SelectItems(names, false);
        });
    else if (name == "SelectedNames")
        RegisterSlot<Text>(
            name, [this](const std::string& text) { SelectItems(SimpleFilledComponentSplitNames(text), false); });
    else if (name == "ClearSelection")
        RegisterSlot<void()>(name, [this] { ClearSelection(false); });
    else if (name == "ClearSelectionAndRefilter")
        RegisterSlot<void()>(name, [this] { ClearSelection(true); });
    else if (name == "SetTextColorActive")
        RegisterSlot<Text>(name, [this](const std::string& text) { SetActiveTextColour(text); });
    else if (name == "ScrollPrevious")
        RegisterSlot<void()>(name, [this] {
            Scroll(false);
            UpdateLayout();
        });
    else if (name == "ScrollNext")
        RegisterSlot<void()>(name, [this] {
            Scroll(true);
            UpdateLayout();
        });
    else if (name == "ShowAll")
        RegisterSlot<void(int)>(name, [this](int value) {
            // Has no effect without a row limit. A value of 1 shows all rows and any other value
            // collapses them; the layout runs only on a change.
            if (attributes.maxRows == 0)
                return;
            const bool all = value == 1;
            if (all != showAll)
            {
                showAll = all;
                UpdateLayout();
            }
        });
    else if (name == "FocusFirstButton")
        RegisterSlot<void(int)>(name, [this](int) { FocusBoundaryItem(true); });
    else if (name == "GrabKeyboardFocus")
        RegisterSlot<void(int)>(name, [this](int) { FocusPanel(); });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

// ---- Items and selection -------------------------------------------------------------------

void SimpleFilledComponent::SetItems(const std::vector<std::string>& source, bool remember, bool clearRemembered)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<std::string> names = source;
    // The last element is an ordinary item at the end, so shownCount is then one more than the
    // number of names given.
    if (attributes.lastElement)
        names.push_back(attributes.lastElementName);
    // The count comes first because SetItemText throws for an index that has no item.
    SetItemCount(names.size());
    const int32_t justification = ItemJustification();
    for (size_t i = 0; i < names.size(); ++i)
        SetItemText(i, names[i], justification);
    NotifyListenersColour();
    UpdateChildrenLayout();
    rememberSelections = remember;
    if (clearRemembered)
        rememberedSelections.clear();
    if (SignalsStore().componentChanged)
    {
        std::vector<std::string> selected = GetSelectedItems();
        std::sort(selected.begin(), selected.end());
        // set_intersection needs both lists in sorted order, which GetVisibleItems already
        // provides. With A and C picked and A and B visible, the signal carries "A".
        std::vector<std::string> visible = GetVisibleItems();
        std::vector<std::string> shown;
        std::set_intersection(selected.begin(), selected.end(), visible.begin(), visible.end(),
                              std::back_inserter(shown));
        (*SignalsStore().componentChanged)(Joined(shown));
    }
    // A zoomable parent is fitted again only while it is on screen, since the new items may have
    // changed the panel's size.
    if (auto* zoomable = dynamic_cast<ZoomableComponent*>(FindSmartParent());
        zoomable != nullptr && zoomable->isShowing())
        zoomable->FitToChild();
}

// Makes exactly count items visible. Surplus items are hidden and kept for the next fill, so
// items.size() may exceed shownCount. The panel's array owns the items; JUCE's child list only
// refers to them.
void SimpleFilledComponent::SetItemCount(size_t count)
{
    const size_t before = items.size();
    items.reserve(count);
    for (size_t i = before; i < count; ++i)
    {
        auto item = std::make_unique<EditableButton>(getName().toStdString() + kItemInfix + std::to_string(i), false);
        ConfigureItem(*item);
        item->setVisible(true);
        addAndMakeVisible(item.get());
        items.push_back(std::move(item));
    }
    const int n = attributes.elemByRow;
    // One separator per full row, counted from the items that existed before. With 4 per row,
    // going from 0 to 10 items makes two; going on to 12 adds one. Shrinking and growing back
    // makes no duplicates.
    if (attributes.separator && n > 0)
        for (size_t row = before / static_cast<size_t>(n); row < count / static_cast<size_t>(n); ++row)
        {
            auto separator =
                std::make_unique<SmartComponent>(getName().toStdString() + kItemInfix + std::to_string(row));
            // Twice the render scale, but at least one pixel so that a small scale does not make
            // it vanish.
            separator->setSize(getWidth(), std::max(1, static_cast<int>(2.0f * renderScale)));
            separator->GetCurrentDrawable().SetBackgroundColour(attributes.separatorColour);
            separator->SetRenderContext(GetRenderContext());
            addChildComponent(separator.get());
            separators.push_back(std::move(separator));
        }
    // Starts at shownCount, not at the old item count, because hidden items may be waiting for
    // reuse. With 10 items of which 3 are shown, a count of 7 brings back indices 3 to 6.
    if (count > shownCount)
    {
        for (size_t i = shownCount; i < std::min(count, items.size()); ++i)
            items[i]->setVisible(true);
    }
    else
    {
        for (size_t i = count; i < std::min(shownCount, items.size()); ++i)
        {
            // Moving the focus on first keeps Tab from stopping on a hidden item.
            if (!arrowKeyNavigation && count == 0 && GetAccessibilityLayer() != nullptr &&
                items[i]->hasKeyboardFocus(true))
                items[i]->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
            items[i]->setVisible(false);
            for (size_t c = 0; c < items[i]->GetSmartChildCount(); ++c)
                if (SmartComponent* child = items[i]->GetSmartChild(static_cast<int>(c)))
                    child->setVisible(false);
        }
    }
    shownCount = count;
    // With oneFixedItem set, a panel holding a single item also reports itself as empty.
    const int empty = count == 0 || (oneFixedItem && count == 1) ? 1 : 0;
    // 1 when everything fits in one row: with 4 per row, 4 items give 1 and 5 give 0.
    const int noNext = static_cast<int64_t>(count) <= attributes.elemByRow ? 1 : 0;
    EmitIfCreated(m_signals->isEmpty, empty);
    EmitIfCreated(m_signals->disableNext, noNext);
    EmitIfCreated(m_signals->hideSeeAll, noNext);
}

int32_t SimpleFilledComponent::ItemJustification()
{
    const int32_t justification = GetCurrentDrawable().GetTextDrawable().GetJustification();
    return justification == 0 ? 36 : justification;
}

void SimpleFilledComponent::SetItemText(size_t index, const std::string& text)
{
    SetItemText(index, text, ItemJustification());
}

// Writes the text and everything that depends on it: accessible text, editability, icon and
// justification, then refreshes the item. The index may point to a hidden item but has to exist.
void SimpleFilledComponent::SetItemText(size_t index, const std::string& text, int32_t justification)
{
    if (index >= items.size())
        throw std::out_of_range("SmartFilledComponent: index out of range");
    EditableButton& item = *items[index];
    // Only a picked item's name is part of the selection.
    if (item.GetToggleState())
        m_selectionCache.reset();
    // A shown text that changes repaints the whole item, which then covers the refresh below.
    const bool shown = item.isVisible();
    // The drawn text is compared before and after, so an unchanged or hidden item does not count
    // as repainted.
    const std::string shownBefore = shown ? item.TDrawable::GetText() : std::string();
    item.SetText(text);
    bool repainted = shown && item.TDrawable::GetText() != shownBefore;
    item.SetAccessibilityTexts(text + accessibilitySuffix, {}, {}, false);
    // The add entry is the one item the user can type into. As items are reused, the flag has to
    // be set again with each new text.
    item.SetEditable(text == GetAddItemText());
    // An item without icon text stays as it is (the refresh below repaints it anyway).
    if (item.GetIcon().enabled || !item.GetIcon().text.empty())
        item.SetIconText({});
    item.UpdateIconLayout();
    TextDrawable& itemText = item.GetCurrentDrawable().GetTextDrawable();
    if (itemText.GetJustification() != justification)
    {
        itemText.SetJustification(justification);
        item.repaint();
        repainted = item.isVisible();
    }
    // Tells RefreshItem that this item's repaint is already under way. It is cleared right after,
    // so that later refreshes do not take it for theirs.
    wholeItemRepainted = repainted ? std::optional<size_t>(index) : std::nullopt;
    RefreshItem(index);
    wholeItemRepainted.reset();
}

// Passing through a set makes the result sorted and free of duplicates, which IsItemSelected
// needs. Hidden items that are toggled on count too. The cache stays correct only while each
// change of a toggle or of a picked text resets it.
std::vector<std::string> SimpleFilledComponent::GetSelectedItems()
{
    if (m_selectionCache)
        return *m_selectionCache;
    std::set<std::string> selected;
    for (const auto& item : items)
        if (item->GetToggleState())
            if (const std::string text = TextOf(*item); IsNamedItem(text))
                selected.insert(text);
    m_selectionCache.emplace(selected.begin(), selected.end());
    return *m_selectionCache;
}

void SimpleFilledComponent::onSmartComponentToggleStateChanged(SmartComponent*)
{
    m_selectionCache.reset();
}

// Covers hidden items, the add entry and the last element as well, in item order and with
// duplicates.
std::vector<std::string> SimpleFilledComponent::GetItems()
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(TextOf(*item));
    return names;
}

// Reads each item's own visible flag, so the result does not depend on whether the panel is on
// screen. The names come out sorted and unique.
std::vector<std::string> SimpleFilledComponent::GetVisibleItems() const
{
    std::set<std::string> visible;
    for (const auto& item : items)
        if (item->isVisible())
            if (const std::string text = TextOf(*item); IsNamedItem(text))
                visible.insert(text);
    return {visible.begin(), visible.end()};
}

bool SimpleFilledComponent::IsItemAvailable(const std::string&)
{
    return true;
}

bool SimpleFilledComponent::IsItemSelected(const std::string& name)
{
    const std::vector<std::string> selected = GetSelectedItems();
    // The binary search relies on the sorted order of GetSelectedItems. The add entry and the
    // active last element are left out there and so answer false.
    return std::binary_search(selected.begin(), selected.end(), name);
}

// The first item with that text decides. A name the panel does not hold counts as not hidden.
bool SimpleFilledComponent::IsItemHidden(const std::string& name)
{
    // Whether the panel itself is on screen does not count: a closed side panel keeps its picks.
    for (size_t i = 0; i < items.size(); ++i)
        if (TextOf(*items[i]) == name)
            return i >= shownCount || !items[i]->isVisible();
    return false;
}

// JUCE's isEnabled also looks at the parents, so in a disabled panel each item answers true. An
// unknown name answers false.
bool SimpleFilledComponent::IsItemDisabled(const std::string& name)
{
    for (const auto& item : items)
        if (TextOf(*item) == name)
            return !item->isEnabled();
    return false;
}

// Replaces the selection: items whose text is not in the list are switched off, and names without
// an item are ignored. With notify the signal goes out after each item, so picking B and C among
// A, B and C sends "", "B" and "B,C" if nothing was picked before.
void SimpleFilledComponent::SelectItems(const std::vector<std::string>& names, bool notify)
{
    for (const auto& item : items)
    {
        item->SetToggleState(std::find(names.begin(), names.end(), TextOf(*item)) != names.end());
        item->repaint();
        if (notify && m_signals->selectedNames)
            (*m_signals->selectedNames)(Joined(GetSelectedItems()));
    }
}

// Records and reports a pick but does not touch the button's toggle state, which the caller has to
// have set. SelectedNames is built from those states, not from the name passed in.
void SimpleFilledComponent::SetItemSelected(bool selected, const std::string& name, bool, bool notify)
{
    if (name.empty() || name == GetAddItemText())
        return;
    // Each name has one entry, updated in place, so switching an item off is remembered as well as
    // switching it on.
    if (rememberSelections)
    {
        auto found = std::find_if(rememberedSelections.begin(), rememberedSelections.end(),
                                  [&](const auto& pair) { return pair.first == name; });
        if (found != rememberedSelections.end())
            found->second = selected;
        else
            rememberedSelections.emplace_back(name, selected);
    }
    if (notify && m_signals->addOrRemoveNames)
        (*m_signals->addOrRemoveNames)(name, selected ? 1 : 0);
    // Sent even when notify is false; that flag governs AddOrRemoveNames alone.
    if (m_signals->selectedNames)
        (*m_signals->selectedNames)(Joined(GetSelectedItems()));
}

void SimpleFilledComponent::SetItemsSelected(const std::vector<std::string>& names, bool additive, bool notify)
{
    // Each name passes through SetItemSelected, so the signals go out once per name and not once
    // for the list.
    for (const std::string& name : names)
        SetItemSelected(true, name, additive, notify);
}

void SimpleFilledComponent::ClearSelection(bool)
{
    // Switches hidden items off as well; the refresh that follows is needed for the shown ones
    // only.
    SelectItems({}, false);
    for (size_t i = 0; i < shownCount && i < items.size(); ++i)
        RefreshItem(i);
}

// Toggles items that already carry the name and makes sure the list ends with the add entry. The
// name itself is not inserted: it is expected to be an item's text already, as after typing into
// the add entry.
void SimpleFilledComponent::AddItem(const std::string& name)
{
    std::vector<std::string> texts = GetItems();
    for (const auto& item : items)
        if (TextOf(*item) == name)
            item->SetToggleState(true);
    const bool endsWithAdd = !texts.empty() && texts.back() == GetAddItemText();
    if (!endsWithAdd)
    {
        // Looks for the name in all items but the last. With A, B, A the last item repeats an
        // earlier one and turns back into the add entry; with A, B, C a new add entry is appended.
        // The empty test comes first because end() - 1 needs an element.
        const bool duplicate = !texts.empty() && std::find(texts.begin(), texts.end() - 1, name) != texts.end() - 1;
        if (duplicate)
            texts.back() = GetAddItemText();
        else
            texts.push_back(GetAddItemText());
    }
    SetItems(texts, false, true);
    if (m_signals->addOrRemoveNames)
        (*m_signals->addOrRemoveNames)(name, 1);
}

void SimpleFilledComponent::SetEditCharacters(const std::string& characters)
{
    // The limits are stored as well as applied to the items that exist now.
    editMaxLength = 16;
    editCharacters = characters;
    for (const auto& item : items)
        item->SetEditorRestrictions(editMaxLength, editCharacters);
}

void SimpleFilledComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The last element is handled first and never reaches the selection. Testing shownCount > 0
    // keeps the subtraction from wrapping around.
    if (shownCount > 0 && attributes.lastElement && component == GetItem(shownCount - 1))
    {
        EmitIfCreated(m_signals->lastAdditionalElementClicked);
        return;
    }
    const bool modifier = clickModifierAllowed && attributes.multipleSelectionUsingCommand &&
                          juce::ModifierKeys::getCurrentModifiers().isCommandDown();
    auto* button = dynamic_cast<Button*>(component);
    if (button == nullptr)
        return;
    // A title drawn outside its element is a separate button, known by its name. It passes as a
    // pick, while other buttons that are not EditableButtons are ignored.
    const bool title =
        component->getName().toStdString().find(getName().toStdString() + " title ") != std::string::npos;
    if (!title && dynamic_cast<EditableButton*>(component) == nullptr)
        return;
    // Copied before the signals run, since a listener may refill the panel and change the button's
    // text; ElementClickedString then still carries the clicked name.
    const std::string text = TextOf(*button);
    // The toggle state is taken as the new state of the pick. The selection signals go out before
    // the two click signals, so click listeners run after the selection has been reported.
    SetItemSelected(button->GetToggleState(), text, modifier, true);
    EmitIfCreated(m_signals->elementClicked);
    EmitIfCreated(m_signals->elementClickedString, text);
}

} // namespace Tarvel::JuceTarvelLib
