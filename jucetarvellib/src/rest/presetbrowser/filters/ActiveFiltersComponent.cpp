/*
 * Shows the active search filters as a strip of chips, optionally followed by a last element that
 * is not a filter. The strip and its SearchFilters point at each other, and AttachTo keeps both
 * sides in step. The refresh and layout hooks style the items, a click on a chip removes the
 * filter at the same position, and keys pressed at the ends of the strip move on to the search
 * bar.
 */
#include "rest/presetbrowser/filters/ActiveFiltersComponent.h"

#include "core/component/SmartComponentSignals.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/filters/SimpleFilledSignals.h"
#include "core/lists/ResultList.h"
#include "core/lists/PresetsResultListHeader.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

ActiveFiltersComponent::ActiveFiltersComponent(const std::string& name, const FilledComponentAttributes& record)
    : SimpleFilledComponent(name, record)
{
    accessibilitySuffix = kChipSuffix;
    oneFixedItem = false;
    arrowKeyNavigation = true;
}

ActiveFiltersComponent::~ActiveFiltersComponent()
{
    // Clears the pointer held by the filters, which would otherwise outlive the strip.
    AttachTo(nullptr);
}

std::unique_ptr<ActiveFiltersComponent> ActiveFiltersComponent::Create(const XmlNode& node, const std::string& name,
                                                                       DeclarativeUI::SShared& context)
{
    auto strip = std::make_unique<ActiveFiltersComponent>(name, GetFilledComponentAttributes(node, context));
    // Only the address is kept, so the context has to outlive the strip.
    strip->context = &context;
    return strip;
}

void ActiveFiltersComponent::AttachTo(SearchFilters* filters)
{
    // The old filters are cleared only while they still point here; another strip may have
    // attached itself to them since.
    if (activeFilters != nullptr && activeFilters->activeFiltersPanel == this)
        activeFilters->activeFiltersPanel = nullptr;
    activeFilters = filters;
    if (filters != nullptr)
        filters->activeFiltersPanel = this;
}

void ActiveFiltersComponent::SetItems(const std::vector<std::string>& names, bool remember, bool clearRemembered)
{
    SimpleFilledComponent::SetItems(names, remember, clearRemembered);
}

bool ActiveFiltersComponent::IsItemSelected(const std::string&)
{
    return true;
}

// The last element is the last one shown, which need not be the end of items: with five items and
// shownCount 3 it is items[2].
bool ActiveFiltersComponent::IsLastElement(const SmartComponent* component) const
{
    return attributes.lastElement && shownCount > 0 && shownCount - 1 < items.size() &&
           component == items[shownCount - 1].get();
}

std::vector<std::string> ActiveFiltersComponent::GetActiveFilterNames() const
{
    std::vector<std::string> names;
    // The last element is left out, so four shown items give three names. Testing shownCount first
    // keeps an empty strip from counting below zero.
    const size_t count = std::min(shownCount, items.size()) - (attributes.lastElement && shownCount > 0 ? 1 : 0);
    for (size_t i = 0; i < count; ++i)
        names.push_back(TextOf(*items[i]));
    return names;
}

void ActiveFiltersComponent::OnItemRefreshed(EditableButton& item, const std::string&, bool, bool)
{
    // The toggle state is held at false, and the active and inactive colours are set alike below,
    // so a chip looks the same in either state.
    item.SetToggleState(false);
    item.SetAttributeValue("text-color-hover", AttributeValue(attributes.textColourActive));
    // The last element is drawn as plain panel text and returns early, so it gets no delete
    // button.
    if (IsLastElement(&item))
    {
        item.SetToggleable(false);
        const juce::Colour text = PanelTextColour();
        item.SetTextColourActive(text);
        item.SetTextColourInactive(text);
        item.GetCurrentDrawable().SetTextColour(text);
        item.UpdateTextColour(item.GetToggleState());
        // No active filter: the last element alone says nothing.
        if (shownCount == 1)
            item.setVisible(false);
        return;
    }
    item.SetToggleable(true);
    const juce::Colour title = attributes.titleTextColour;
    item.SetTextColourActive(title);
    item.SetTextColourInactive(title);
    item.GetCurrentDrawable().SetTextColour(title);
    item.UpdateTextColour(item.GetToggleState());
    // An item can be refreshed repeatedly, so the button is made only when it has none yet.
    if (attributes.cross && item.GetDeleteButton() == nullptr)
        item.CreateDeleteButton(kDeleteGlyph);
}

void ActiveFiltersComponent::OnItemLaidOut(size_t index)
{
    SimpleFilledComponent::OnItemLaidOut(index);
    // Applies the hiding rule of OnItemRefreshed again after the base class has laid the item out.
    if (EditableButton* item = GetItem(index); item != nullptr && IsLastElement(item) && shownCount == 1)
        item->setVisible(false);
}

void ActiveFiltersComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Checked first because the last element is in items too, and the loop below would take it for
    // a filter.
    if (IsLastElement(component))
    {
        DeclarativeUI::EmitIfCreated(m_signals->lastAdditionalElementClicked);
        return;
    }
    auto* chip = dynamic_cast<EditableButton*>(component);
    if (chip == nullptr || activeFilters == nullptr)
        return;
    // Two chips may read alike: the one clicked is told apart by its place.
    const std::string text = TextOf(*chip);
    for (size_t i = 0; i < std::min(shownCount, items.size()); ++i)
        if (TextOf(*items[i]) == text && items[i]->getPosition() == chip->getPosition())
        {
            // The position in items serves as the filter index, so the chips must stay in the
            // order of the filters.
            activeFilters->RemoveFilter(static_cast<int>(i), true);
            return;
        }
}

// Does nothing when there are no filters, controller or view. The side panels close even if the
// search bar then turns out not to be showing.
void ActiveFiltersComponent::HandOverToSearchBar(bool startEditing)
{
    if (activeFilters == nullptr || activeFilters->controller == nullptr)
        return;
    IPresetBrowserView* browser = activeFilters->controller->browserView;
    if (browser == nullptr)
        return;
    browser->CloseSidePanels();
    TextBox* bar = browser->SearchBar();
    if (bar == nullptr || !bar->isShowing())
        return;
    if (startEditing)
        bar->StartEditing();
    else
        bar->grabKeyboardFocus();
}

bool ActiveFiltersComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int code = key.getKeyCode();
    // With four items shown, the right arrow leaves the strip from index 3 and the left arrow from
    // index 0. Shift, Ctrl or Alt sends the arrow to the base class instead.
    if (plain && ((code == juce::KeyPress::rightKey && keyboardIndex + 1 == shownCount) ||
                  (code == juce::KeyPress::leftKey && keyboardIndex == 0)))
    {
        HandOverToSearchBar(true);
        return true;
    }
    // Modifiers are not looked at, so Shift+Tab goes to the search bar as well. The key counts as
    // handled even if there is no bar to take the focus.
    if (code == juce::KeyPress::tabKey)
    {
        HandOverToSearchBar(false);
        return true;
    }
    return SimpleFilledComponent::keyPressed(key);
}

void ActiveFiltersComponent::onSmartComponentFocusGained(SmartComponent* component)
{
    if (dynamic_cast<EditableButton*>(component) == nullptr || activeFilters == nullptr)
        return;
    // Keyboard focus borrows the hover look, so the focused chip stands out without the mouse;
    // losing the focus takes it back.
    component->SetForcedHover(true);
    component->repaint();
}

void ActiveFiltersComponent::onSmartComponentFocusLost(SmartComponent* component)
{
    if (dynamic_cast<EditableButton*>(component) == nullptr || activeFilters == nullptr)
        return;
    component->SetForcedHover(false);
    component->repaint();
}

} // namespace Tarvel::JuceTarvelLib
