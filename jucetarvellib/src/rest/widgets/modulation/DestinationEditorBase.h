#pragma once

// The modulation editor shown under one source: a row (a name and an amount bar, optionally an
// on/off button and sidechain controls) for every destination the source modulates, laid out
// in the description. It knows named groups of destinations, signals which destinations and
// groups are edited and, linked to a source editor, lights up the destinations' modulation
// displays while a row's amount bar is hovered. The parameter models fill its rows.
//
// Thread: message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rest/widgets/modulation/IModulationEditor.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class IViewControlled;
}
class SoftBar;
class SourceEditorBase;
class ZoomableComponent;

struct DestinationEditorAttributes
{
    int32_t offsetXFromSource = 0;
    std::vector<std::string> destinationNames;
    std::string sourceEditorName;
};

// One destination modulated by the owner source.
struct DestinationEntry
{
    int32_t amountId = -1;
    int32_t activatedId = -1;
    int32_t destIndex = 0;
    std::string name;
    int32_t sidechainSourceId = -1;
    int32_t sidechainAmountId = -1;
};

// Row k of the description.
struct DestinationRow
{
    DeclarativeUI::SmartComponent* container = nullptr;
    DeclarativeUI::SmartComponent* text = nullptr;
    SoftBar* amount = nullptr;
    DeclarativeUI::IViewControlled* onOff = nullptr;
    DeclarativeUI::IViewControlled* sidechainSource = nullptr;
    DeclarativeUI::SmartComponent* sidechainSourceComponent = nullptr;
    SoftBar* sidechainAmount = nullptr;
    DeclarativeUI::SmartComponent* sidechainAmountBorder = nullptr;
};

class DestinationEditorBase : public IModulationEditor,
                              public DeclarativeUI::ISmartComponentListener,
                              public DestinationEditorAttributes
{
public:
    DestinationEditorBase(DeclarativeUI::SShared& context, const std::string& name, const rapidxml::xml_node<>& node);
    ~DestinationEditorBase() override;

    virtual std::vector<DestinationEntry> GetSourceModulations(int32_t source) = 0;
    // The parameter that switches every modulation of the source, or -1.
    virtual int32_t GetSourceActivatedId(int32_t source) = 0;

    void RefreshContent() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void setVisible(bool visible) override;

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    const std::vector<DestinationEntry>& GetModulationEntries() const { return m_entries; }
    const std::vector<DestinationRow>& GetRows() const { return m_rows; }
    SourceEditorBase* GetSourceEditor() const { return m_sourceEditor; }
    const std::map<uint8_t, std::string>& GetGroupNames() const { return m_groupNames; }
    // The groups of a destination, in id order; empty when it is in none.
    std::vector<uint8_t> GetGroupsOf(int32_t dest) const;

    // The row's sidechain bar follows the sidechain source's value and colour.
    void UpdateSidechainColours(size_t row);

private:
    struct DestSignals;

    void ReadGroups(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void ReadGroup(const rapidxml::xml_node<>& group, DeclarativeUI::SShared& context, int32_t& running);
    void AmountHover(DeclarativeUI::SmartComponent* component, bool entered);
    void ShowDestination(const DestinationEntry& entry, bool show);

    std::vector<DestinationEntry> m_entries;
    std::vector<DestinationRow> m_rows;
    DeclarativeUI::IViewControlled* m_sourceOnOff = nullptr;
    std::vector<ZoomableComponent*> m_zoomables;
    SourceEditorBase* m_sourceEditor = nullptr;
    std::map<uint8_t, std::string> m_groupNames;
    std::map<int32_t, std::set<uint8_t>> m_groupsOfDestination;
    std::unique_ptr<DestSignals> m_signals;
    DeclarativeUI::SShared* m_context;
};

} // namespace Tarvel::JuceTarvelLib
