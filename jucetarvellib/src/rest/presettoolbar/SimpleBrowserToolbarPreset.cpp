/*
 * Builds a numbered popup menu of banks and types, shows it at the preset button and turns the
 * picked number into a browser filter. Menu and result are tied together by position alone: the
 * ids follow the order of the two lists, so the lists filled while building must reach the
 * applying step unchanged. Each choice sets a bank, a type or neither, and clears the other kind.
 * The mode is remembered so that the next menu can tick the right entry.
 */
#include "rest/presettoolbar/SimpleBrowserToolbarPreset.h"
#include "JuceText.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

std::string FirstOf(const std::vector<std::string>& items)
{
    return items.empty() ? std::string() : items.front();
}

} // namespace

juce::PopupMenu SimpleBrowserToolbarPreset::BuildFilterMenu(std::vector<std::string>& banks,
                                                            std::vector<std::string>& types)
{
    PresetBrowserController& controller = Controller();
    // Emptied first so that names left from an earlier call cannot shift the ids.
    banks.clear();
    controller.GetPackNames(banks, 2, 2, 0);
    // Only the first selected bank is compared, so at most that name is ticked even if the filter
    // holds several.
    const std::string currentBank = FirstOf(controller.searchFilters.packs.GetSelectedItems());
    types = controller.GetTypes(2, {}, 2, 0);
    const std::string currentType = FirstOf(controller.searchFilters.types.GetSelectedItems());

    juce::PopupMenu menu;
    // Also ticked when both lists are empty, since no other entry could then carry the tick.
    menu.addItem(1, "ALL", true, m_filterMode == NoFilter || (banks.empty() && types.empty()));
    menu.addSeparator();
    // JUCE returns 0 for a dismissed menu and 1 is "ALL", so numbering starts at 2 and runs on
    // from banks to types. Three banks and two types get 2 to 4 and 5 to 6.
    int id = 2;
    juce::PopupMenu bankMenu;
    for (const std::string& bank : banks)
        bankMenu.addItem(id++, Tarvel::ToJuceString(bank), true, m_filterMode == BankFilter && bank == currentBank);
    menu.addSubMenu("Banks", bankMenu);
    juce::PopupMenu typeMenu;
    for (const std::string& type : types)
        typeMenu.addItem(id++, Tarvel::ToJuceString(type), true, m_filterMode == TypeFilter && type == currentType);
    menu.addSubMenu("Types", typeMenu);
    if (m_inlineDelete)
    {
        // A negative id cannot collide with the list entries, however long the lists grow.
        menu.addItem(-1, "Delete current", true, false);
        menu.addSeparator();
    }
    return menu;
}

void SimpleBrowserToolbarPreset::ApplyFilterChoice(int result, const std::vector<std::string>& banks,
                                                   const std::vector<std::string>& types)
{
    if (result == 0)
        return;
    if (result < 0)
    {
        DeleteCurrentPreset();
        return;
    }
    PresetBrowserController& controller = Controller();
    SearchFilters& filters = controller.searchFilters;
    const auto bankCount = static_cast<int>(banks.size());
    if (result == 1)
    {
        filters.packs.SetSelectedItems({}, false);
        filters.types.SetSelectedItems({}, false);
        m_filterMode = NoFilter;
    }
    else if (result - 2 < bankCount)
    {
        // With three banks, result 4 gives index 2, the last bank; result 5 fails this test and
        // gives 5 - 2 - 3 = 0, the first type.
        filters.packs.SetSelectedItems({banks[static_cast<size_t>(result - 2)]}, false);
        filters.types.SetSelectedItems({}, false);
        m_filterMode = BankFilter;
    }
    else if (result - 2 - bankCount < static_cast<int>(types.size()))
    {
        filters.types.SetSelectedItems({types[static_cast<size_t>(result - 2 - bankCount)]}, false);
        filters.packs.SetSelectedItems({}, false);
        m_filterMode = TypeFilter;
    }
    else
        return;
    // Reached only after a filter was set or cleared; a number beyond both lists has already
    // returned.
    controller.UpdateResults(true, true);
}

void SimpleBrowserToolbarPreset::ShowPresetMenu()
{
    if (m_presetButton == nullptr)
        return;
    std::vector<std::string> banks, types;
    juce::PopupMenu menu = BuildFilterMenu(banks, types);
    // ShowMenu returns the pick directly, so the button stays toggled on exactly while the menu is
    // open.
    m_presetButton->SetToggleState(true);
    const int result = ShowMenu(menu, juce::PopupMenu::Options()
                                          .withTargetComponent(m_presetButton)
                                          .withMinimumWidth(m_presetButton->getWidth())
                                          .withMaximumNumColumns(5));
    m_presetButton->SetToggleState(false);
    ApplyFilterChoice(result, banks, types);
}

} // namespace Tarvel::JuceTarvelLib
