#pragma once

// The modulation editor shown beside one destination: an amount knob in the source's colour
// for every source that modulates it, an optional sidechain knob under each, and, while a
// source is dragged, drop zones on which the dragged source becomes the sidechain of a
// modulation. How modulations are stored is left to the parameter models, which implement the
// abstract operations. The editor also lets the drop destinations assign a dragged source
// tentatively while the drag hovers over them.
//
// Thread: message thread only (mouse, drag and drop, timers, signals and slots).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rest/widgets/modulation/IModulationEditor.h"

namespace Tarvel::JuceTarvelLib
{

class SoftKnob;
class ModulationDragDest;
class SidechainDropZone;

struct SourceEditorAttributes
{
    int32_t knobSize = 60;
    int32_t sidechainKnobSize = 30;
    int32_t spaceBetweenKnobs = 0;
    uint8_t maxKnobsPerRow = 4;
    float backgroundBorderThickness = 0.f;
    int32_t backgroundCornerSize = 0;
    int32_t backgroundMargin = 15;
    int32_t margin = 10;
    std::vector<juce::Colour> sourceColours;
    std::vector<std::string> sourceTooltips;
    // The order in which the matrix model lists sources.
    std::vector<uint8_t> displayedSources;
    std::vector<bool> bipolarSources;
    juce::Colour sidechainZoneColour{0xFF2B2B2Bu};
};

// One modulation of the current destination, as the model reports it; the editor fills the
// colours and the tentative flag.
struct ModulationEntry
{
    uint8_t source = 0;
    int32_t amountId = -1;
    std::optional<int32_t> activatedId;
    uint8_t sidechainSource = 0;
    int32_t sidechainAmountId = -1;
    std::optional<int32_t> sidechainActivatedId;
    bool hasSidechain = false;
    juce::Colour colour;
    juce::Colour sidechainColour;
    bool isTentative = false;
};

// The answer of an assignment: the parameter id it wrote, and whether it could.
struct ModulationAssignment
{
    int32_t id = -1;
    bool ok = false;
};

class SourceEditorBase : public IModulationEditor,
                         public DeclarativeUI::ISmartComponentListener,
                         public juce::DragAndDropTarget,
                         public SourceEditorAttributes
{
public:
    enum SourceTimerId : int
    {
        SourceSignalsTimer = 2,
        AmountHoverEndTimer = 3,
        KnobHoverTimer = 4,
    };
    static constexpr int kHoverDelayMs = 100;

    SourceEditorBase(DeclarativeUI::SShared& context, const std::string& name, const rapidxml::xml_node<>& node);
    ~SourceEditorBase() override;

    // The model's side.
    virtual std::vector<ModulationEntry> GetDestinationModulations(int32_t dest) = 0;
    virtual bool IsAmountActive(int32_t, int32_t) { return true; }
    virtual bool IsSourceFree(int32_t src) const;
    virtual std::string GetSourceTooltip(int32_t src) const;
    virtual bool IsSidechainActive(int32_t, int32_t) { return true; }
    virtual ModulationAssignment AssignSource(int32_t src, int32_t dest) = 0;
    virtual ModulationAssignment AssignSidechain(int32_t src, int32_t dest, int32_t sidechainSrc) = 0;
    virtual void RemoveAssignment(int32_t amountId) = 0;
    virtual void ClearParameter(int32_t id) = 0;
    virtual void CleanUpSidechain(int32_t src, int32_t dest) = 0;
    virtual void ShowEntryOnOwner(const ModulationEntry& entry);
    virtual void HideModulationOnOwner();

    void RefreshContent() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void Hide() override;
    void setVisible(bool visible) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    // The knobs' hover.
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // Drags over the editor itself.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The entries of the current destination from the model, with colours and tentative flag.
    void RebuildEntries();
    // The three place lists (drop zones, amount knobs, sidechain knobs) have one length.
    bool PlacesConsistent() const;
    void RecolourAfterDrop();
    void CleanUpSidechains();

    // What the drop destinations register and drive.
    void RegisterDestination(int32_t destIndex, ModulationDragDest* dest);
    const std::unordered_map<int32_t, std::vector<ModulationDragDest*>>& GetDestinationsByIndex() const
    {
        return m_destinationsByIndex;
    }
    const std::vector<ModulationEntry>& GetModulationEntries() const { return m_entries; }
    bool IsDragOverMode() const { return m_dragOver; }
    void SetDragOverMode(bool on) { m_dragOver = on; }
    void SetKeepLayout(bool on) { m_keepLayout = on; }
    bool GetKeepLayout() const { return m_keepLayout; }
    void SetDraggedSource(uint8_t source) { m_draggedSource = source; }
    uint8_t GetDraggedSource() const { return m_draggedSource; }
    std::optional<int32_t> GetTentativeAssignment() const { return m_tentative; }
    void SetTentativeAssignment(std::optional<int32_t> amountId) { m_tentative = amountId; }
    std::optional<int32_t> GetPendingSidechain() const { return m_pendingSidechain; }
    void SetPendingSidechain(std::optional<int32_t> id) { m_pendingSidechain = id; }
    bool IsFrozen() const { return m_frozen; }
    void SetFrozen(bool on) { m_frozen = on; }

    const std::vector<SidechainDropZone*>& GetDropZones() const { return m_dropZones; }
    const std::vector<SoftKnob*>& GetAmountKnobs() const { return m_amountKnobs; }
    const std::vector<SoftKnob*>& GetSidechainKnobs() const { return m_sidechainKnobs; }

protected:
    void HandleTimer(int timerId) override;

private:
    struct SourceSignals;

    void RegisterSourceSlots();
    void EmitPerSourceSignals();
    void EmitSrcIsEdited(bool visible);
    void KeepKnobPositions();
    // s is the editor's render scale, read once per pass.
    void PlaceItem(size_t item, int x, int y, float s, const std::vector<DeclarativeUI::SmartComponent*>& placeholders);
    // Bounds of a child, kept in its parent's child record; a record of the background that
    // holds them already (nothing has changed the background's records, area or scale since it
    // was written here) is not written again.
    // The bounds go as four ints: a rectangle by value in two registers, stored and read back
    // whole, stalls the store forwarding at every knob.
    void Place(DeclarativeUI::SmartComponent& child, int x, int y, int width, int height);
    // Starts a pass of Place calls: the background's scale and area are the same for the whole
    // pass, so they are compared with the written records' once here rather than per child.
    void BeginPlacing();
    void PlaceDropZone(size_t place, const ModulationEntry& entry, int x, int y, float s);
    void ColourKnobs(size_t place, const ModulationEntry& entry, bool amountActive, bool sidechainActive);
    juce::Colour SourceColour(uint8_t source) const;

    std::vector<SidechainDropZone*> m_dropZones;
    std::vector<SoftKnob*> m_amountKnobs;
    std::vector<SoftKnob*> m_sidechainKnobs;
    std::vector<DeclarativeUI::SmartComponent*> m_placeholders;
    std::vector<ModulationEntry> m_entries;
    std::optional<int32_t> m_tentative;
    std::optional<int32_t> m_pendingSidechain;
    std::optional<uint8_t> m_hoveredKnob;
    bool m_dragOver = false;
    bool m_keepLayout = false;
    uint8_t m_hoveredSource = 0;
    uint8_t m_hoveredSidechainSource = 0;
    bool m_hoveredSidechainFlag = true;
    uint8_t m_draggedSource = 0;
    DeclarativeUI::SmartComponent* m_background = nullptr;
    // The background's records as this editor last wrote them.
    struct WrittenRecords
    {
        uint64_t version = 0;
        float scale = 0.f;
        juce::Rectangle<float> area;
        std::vector<std::pair<const DeclarativeUI::SmartComponent*, juce::Rectangle<int>>> bounds;
        // The record expected next: a refresh places the children in the same order.
        size_t next = 0;
    };
    WrittenRecords m_written;
    std::unordered_map<int32_t, std::vector<ModulationDragDest*>> m_destinationsByIndex;
    std::unique_ptr<SourceSignals> m_signals;
    bool m_frozen = false;
    DeclarativeUI::SShared* m_context;
};

// The drop zone of one knob place: while a source is dragged, a disc under the amount knob on
// which the dragged source can be dropped as the sidechain of that place's modulation.
class SidechainDropZone : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget
{
public:
    SidechainDropZone(const std::string& name, SourceEditorBase& editor);

    void setVisible(bool visible) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    uint8_t GetSourceIndex() const { return m_sourceIndex; }
    void SetSourceIndex(uint8_t source) { m_sourceIndex = source; }
    DeclarativeUI::SmartComponent& GetDisc() { return *m_zone; }

private:
    SourceEditorBase* m_editor;
    uint8_t m_sourceIndex = 0;
    DeclarativeUI::SmartComponent* m_zone;
    int32_t m_sidechainKnobSize;
    juce::Colour m_zoneColour;
    const std::vector<juce::Colour>* m_sourceColours;
};

} // namespace Tarvel::JuceTarvelLib
