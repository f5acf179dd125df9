#pragma once

// The parameter-bound selector: a combo box view bound to a discrete parameter whose value
// names it shows, with a popup menu of the values. Around that core: a display order (a
// subset of the values, reordered, with ranges), excluded and disabled values, names replaced
// in the main view or at run time, sub-menus, a header, values drawn as components
// ("uses-icon"), a second two-state parameter shown as a ticked entry, slots that step
// through the values and signals that report choices.
//
// Two index spaces: the parameter index (position in the value names, 0..N-1) and the
// display index (position of an entry in the popup: the main list, then the sub-menu
// entries). Disabled flags belong to parameter indices everywhere.
//
// Thread: the message thread only; the popup's modal loop runs on it too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/widgets/OpensMenuOnClick.h"
#include "core/widgets/combobox/ComboboxView.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;
namespace DeclarativeUI
{
struct ParametersAttributes;
}

// An entry of the popup drawn in the combo box's look ("uses-icon").
class ComboboxIconItem : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
};

class Combobox : public ComboboxView, public DeclarativeUI::IViewControlled, public OpensMenuOnClick
{
public:
    struct SubMenu
    {
        std::string title;
        std::vector<int32_t> displayIndices;
        bool enabled = true;
    };

    // The popup of one ShowPopup call, built before it runs and applied after: the menu with
    // its ids (display slot + 1, then the sub-menu entries, then the second parameter's toggle),
    // how it is shown, and the item components it refers to.
    struct PopupModel
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        bool alignRight = false;
        // The toggle of the second parameter: its id (0 = none), parameter id and old state.
        int additionalItemId = 0;
        int32_t additionalParamId = -1;
        bool additionalWasOn = false;
        std::vector<std::unique_ptr<ComboboxIconItem>> iconItems;
    };

    // Throws Tarvel::CException (through the parameter binding) when the main parameter has
    // no list of values.
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int32_t>& paramIds);
    ~Combobox() override;

    // juce::Component, SmartComponent, ComboboxView
    void mouseDown(const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void PaintOverlay(juce::Graphics& g) override;
    const AttributeTable& GetAttributeDescriptors() const override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // Shows the name of the current parameter value.
    virtual void UpdateTextValue();
    // Writes the parameter from the current display index.
    virtual void UpdateModelFromView();

    // IViewControlled: parameter to view; the id is ignored.
    void UpdateViewFromModel(int32_t id) override;

    // Reads the widget's attributes; errors are Tarvel::CException (display-order entries
    // that are not numbers: std::invalid_argument / std::out_of_range with the fixed texts).
    void SetComboboxAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                               const DeclarativeUI::ParametersAttributes& parameters,
                               BasicMidiAssignmentManager* midiManager, bool takeParamList);
    void SetDisplayOrder(const std::string& order);
    void SetDisplayOrder(const std::vector<int32_t>& order);
    void SetExcludeElements(const std::vector<std::string>& names);
    void SetDisableElements(const std::vector<std::string>& names);
    void AddSubMenu(const std::string& title, const std::string& order);
    void AddMainViewReplacementText(const std::vector<std::pair<std::string, std::string>>& pairs);
    // "name,text;name,text": badly formed parts and unknown names are logged and skipped.
    void AddRenamedElements(const std::string& text);

    // The parameter index of the current display slot, -1 without one.
    int32_t GetParamIdxDisplayed() const;
    // Writes a parameter index, whatever the display order.
    void SwitchToIdx(int32_t index);
    void SetNextItem();
    void SetPreviousItem();
    void SetItemDisabled(int32_t index, bool disabled);
    void SetItemText(const std::string& text, int32_t index);

    // Shows the popup modally and applies the choice; the chosen id, 0 when dismissed. When the
    // parameter's items change while it is open (a unit plugged into a unit list), the popup
    // closes and nothing is chosen: its ids would stand for other items.
    int32_t ShowPopup();
    // The two halves of ShowPopup: the menu as it would be shown now, and a chosen id applied.
    PopupModel BuildPopupModel();
    void ApplyPopupResult(int result, const PopupModel& model);

    // Fields with plain accessors.
    int32_t GetDisplayValue() const { return mDisplayValue; }
    const std::vector<int32_t>& GetDisplayToParam() const { return mDisplayToParam; }
    const std::vector<int32_t>& GetParamToDisplay() const { return mParamToDisplay; }
    uint32_t GetDisplayedCount() const { return m_displayedCount; }
    uint32_t GetMainListCount() const { return m_mainListCount; }
    const std::vector<bool>& GetDisabledFlags() const { return m_disabled; }
    const std::vector<SubMenu>& GetSubMenus() const { return m_subMenus; }
    bool HasAdditionalParameter() const { return m_hasAdditionalParameter; }
    void SetHasAdditionalParameter(bool on) { m_hasAdditionalParameter = on; }
    float GetItemHeightRatio() const { return m_itemHeightRatio; }
    int32_t GetItemHeight() const { return m_itemHeight; }
    bool GetShowPopup() const { return m_showPopup; }
    // Whether the popup ticks the current item (by default it does): a list whose value names
    // nothing that is shown (the units beside one that is away) ticks none.
    void SetTicksCurrentItem(bool ticks) { m_ticksCurrent = ticks; }

protected:
    int32_t ValueCount() const { return static_cast<int32_t>(mDisplayToParam.size()); }
    // The value names of the main parameter (empty without a controller).
    const std::vector<std::string>& ValueNames();
    // Back to every value in parameter order, N clear disabled flags.
    void ResetDisplayOrder();
    // An order text split at "_" with its ranges expanded, checked against the value count.
    std::vector<int32_t> ParseDisplayOrder(const std::string& order) const;
    void EmitClickOnItem(int32_t index);

    int32_t mDisplayValue = 0;
    std::vector<int32_t> mDisplayToParam;
    std::vector<int32_t> mParamToDisplay;

private:
    struct ComboboxSignals;

    std::string ItemText(int32_t paramIndex);
    void CheckNamesInValues(const std::vector<std::string>& names, const char* attribute);

    uint32_t m_displayedCount = 0;
    uint32_t m_mainListCount = 0;
    std::vector<bool> m_disabled;
    std::unordered_map<int32_t, std::string> m_itemTexts;
    std::unordered_map<std::string, std::string> m_mainViewTexts;
    std::vector<SubMenu> m_subMenus;
    bool m_header = true;
    std::string m_headerName;
    bool m_usesIcon = false;
    juce::Colour m_activeBackgroundColour{0x00FFFFFFu};
    int32_t m_itemHeight = -1;
    float m_itemHeightRatio = 1.0f;
    bool m_showPopup = true;
    bool m_ticksCurrent = true;
    bool m_updateSelectedText = true;
    bool m_forceNotify = false;
    bool m_alignPopupRight = false;
    bool m_hasAdditionalParameter = false;
    // The items an open popup shows, and whether they changed since it opened (it is then
    // closed and opened again with the new items).
    std::optional<std::vector<std::string>> m_popupItems;
    bool m_popupItemsChanged = false;
    std::unique_ptr<ComboboxSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
