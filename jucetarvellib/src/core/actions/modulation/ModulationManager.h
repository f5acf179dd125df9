#pragma once

// The "modulationmanager" action: connects a modulation matrix held in parameter grids
// (sources x destinations; amount, activated, sidechain, sidechain amount and a grid reset on
// removal) to the widgets of an editor. It follows the current source and destination, shows
// the source or destination under the mouse after 50 ms, rebinds destination titles and
// per-source widgets to the cells of the pair on display, colours source titles by assignment,
// enforces assignment restrictions, offers a remove/mute menu on destination select widgets,
// and turns numbered groups of widgets into group slots and combined group signals.
//
// The cell of source s and destination d in a grid whose first id is F is F + d * S + s.
//
// Thread: message thread only (parameter notifications, slots, listener calls, timers and the
// modal menu); nothing is locked.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class ButtonControlled;
class ModulationManagerDest;
class SignalDispatcher;

// Shows a modal menu over target and answers the chosen item id (0 when dismissed). Tests
// script it.
using ModulationMenuRunner = std::function<int(const juce::PopupMenu& menu, juce::Component* target)>;
int ShowModulationMenu(const juce::PopupMenu& menu, juce::Component* target);

struct ModulationManagerAttributes
{
    using ComponentPtr = juce::Component::SafePointer<DeclarativeUI::SmartComponent>;

    struct DestTitle
    {
        uint64_t dest = 0;
        ComponentPtr component;
        DeclarativeUI::IViewControlled* view = nullptr;
        ModulationManagerDest* destination = nullptr;
        bool onlyOneSrc = false;
        std::array<int32_t, 3> groups{};
    };
    struct DestSelect
    {
        uint64_t dest = 0;
        ComponentPtr component;
    };
    struct SrcTitle
    {
        uint64_t src = 0;
        juce::Component::SafePointer<ButtonControlled> button;
        int32_t group = 0;
    };
    // A per-source widget bound to a cell of the destination on display; entry is the index of
    // its parameter list that receives the cell.
    struct SrcView
    {
        uint64_t src = 0;
        ComponentPtr component;
        DeclarativeUI::IViewControlled* view = nullptr;
        int32_t entry = 0;
    };
    struct AssignRestriction
    {
        uint64_t src = 0;
        std::vector<int32_t> groups;
    };
    struct MiscTitle
    {
        ComponentPtr component;
        int32_t group = 0;
    };

    bool hoverOnSrc = false;
    bool signalAssignedToDst = false;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestTitle> titleMap;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestSelect> selectMap;
    // Entry d: a title record of destination d (filled by the constructor), or null.
    std::vector<DestTitle*> destTable;
    std::vector<SrcTitle> srcTitles;
    std::vector<SrcView> srcAmounts;
    std::vector<SrcView> sidechains;
    std::vector<SrcView> sidechainAmounts;
    std::vector<SrcView> activated;
    std::vector<AssignRestriction> assignRestrictions;
    std::vector<MiscTitle> miscTitles;
    uint64_t destCount = 0;
    uint64_t srcCount = 0;
    // Transparent white means "not given".
    juce::Colour assignedColour{0x00FFFFFFu};
    juce::Colour defaultColour{0x00FFFFFFu};
    bool coloursSet = false;
    bool allowRemovePopup = false;
};

class ModulationManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public juce::MultiTimer,
                          public ModulationManagerAttributes
{
public:
    // Entries of the manager's own parameter list.
    enum Entry : size_t
    {
        kFirstAmount = 0,
        kCurrentModSrc = 1,
        kCurrentModDest = 2,
        kFirstActivated = 3,
        kFirstDestAssigned = 4,
        kFirstSidechain = 5,
        kFirstSidechainAmount = 6,
        kFirstSidechainActivated = 7,
    };
    // -1 for none.
    static constexpr int64_t kNone = -1;

    // The creator of "modulationmanager". Declaration errors are Tarvel::CException.
    static ModulationManager* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context);

    ModulationManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      DeclarativeUI::ParametersAttributes params, const ModulationManagerAttributes& attributes);
    ~ModulationManager() override;

    // The id of cell (s, d) of the grid starting at firstId; -1 when firstId is -1 or an index
    // is out of range (logged).
    int32_t GetCellParamId(int32_t firstId, uint64_t src, uint64_t dest) const;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // juce::MultiTimer: 0 shows the hovered source, 1 the hovered destination, 2 the hovered
    // source on the current destination.
    void timerCallback(int timerId) override;

    void ShowSrc(int64_t src, int64_t onlyDest = kNone);
    void ShowDest(int64_t dest);
    bool CanAssign(uint64_t src, const DestTitle& record);
    float GetAmount(uint64_t src, uint64_t dest);
    void ShowRemoveMenu(uint64_t dest);
    void OnSrcAmountChanged(int32_t id, float value);

    // Group wiring of the "slot" and "signal" children.
    void ReadSlotNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void ReadSignalNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void AddGroupSlot(const std::string& title, const std::vector<int32_t>& groups, const std::string& memberSlot,
                      const std::string& type);
    void AddGroupSignal(const std::string& title, const std::vector<int32_t>& groups, const std::string& memberSignal,
                        const std::string& combine);
    // The components of the groups, in source-title, title-map and misc order.
    std::vector<DeclarativeUI::SmartComponent*> GetGroupMembers(const std::vector<int32_t>& groups) const;

    int64_t GetCurrentSrc() const { return mCurrentSrc; }
    int64_t GetCurrentDest() const { return mCurrentDest; }
    int64_t GetHoveredSrc() const { return mHoveredSrc; }
    int64_t GetHoveredDest() const { return mHoveredDest; }
    bool AreRestrictionsActive() const { return mRestrictionsActive; }
    bool IsLocked(uint64_t src) const { return src < mLocks.size() && mLocks[src] != 0; }

    ModulationMenuRunner runMenu = &ShowModulationMenu;

private:
    int32_t EntryId(size_t entry) const { return entry < paramList.size() ? paramList[entry] : -1; }
    bool Declared(size_t entry) const { return EntryId(entry) != -1; }
    // Rebinds one entry of a view to id and refreshes the view from it.
    static void Rebind(DeclarativeUI::IViewControlled& view, int32_t entry, int32_t id);
    // The controller of cell (s, d) of a grid, through the manager's own entry; null when the
    // cell does not exist.
    IParameterController* Cell(size_t entry, int32_t firstId, uint64_t src, uint64_t dest);
    void WriteCell(size_t entry, int32_t firstId, uint64_t src, uint64_t dest, float value);
    void WriteEntry(size_t entry, float value, bool notify);
    // k of a discrete selection parameter: the value index, 0 for none.
    int64_t SelectedIndex(size_t entry);
    float NeutralAmountOf(uint64_t dest) const;
    void ColourSrcTitles(uint64_t src, juce::Colour colour);
    void UpdateAssignedSignals(uint64_t dest, float neutral);
    void RemoveSrc(uint64_t src, uint64_t dest, float neutral);
    // Decodes an id of a grid into (s, d); false when it is outside the grid.
    bool DecodeCell(int32_t firstId, int32_t id, uint64_t& src, uint64_t& dest) const;
    void OnSidechainChanged(int32_t firstId, int32_t id);
    std::string SrcName(uint64_t src);
    void Construct();

    int32_t mFirstAmountId = -1;
    int32_t mFirstActivatedId = -1;
    int32_t mFirstSidechainId = -1;
    int32_t mFirstSidechainAmountId = -1;
    int32_t mFirstSidechainActivatedId = -1;
    int64_t mHoveredSrc = kNone;
    int64_t mSlotHoveredSrc = kNone;
    int64_t mHoveredDest = kNone;
    int64_t mCurrentSrc = kNone;
    int64_t mCurrentDest = kNone;
    boost::signals2::signal<void(int)> mFocusedSrc;
    boost::signals2::signal<void(int)> mHoveredDestSignal;
    boost::signals2::signal<void(int, int)> mSrcAssignedToCurrentDst;
    boost::signals2::signal<void(int)> mAtLeastOneSrcAssignedToCurrentDst;
    std::deque<std::unique_ptr<SignalDispatcher>> mDispatchers;
    std::unordered_map<std::string, std::unique_ptr<boost::signals2::signal<void(int)>>> mGroupSignals;
    std::vector<uint8_t> mLocks;
    bool mRestrictionsActive = false;
};

} // namespace Tarvel::JuceTarvelLib
