#pragma once

// The matrix model of modulations: one cell per (source, destination) pair in every block of
// cell parameters (amount, activation, sidechain source, sidechain amount, ...), each block
// nb-src x nb-dest consecutive ids of which the description declares the first. A source
// modulates a destination when their amount cell is off the neutral 0.5. Computed cell ids are
// written through the list's last entry (the work entry), pointed at the cell first; they are
// read through controllers kept per cell that no view listens to, since pointing the work entry
// at every cell read would detach and re-attach the view each time.
// The editors are "source-editor-with-matrix" and "destination-editor-with-matrix".
//
// Thread: message thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "rest/widgets/modulation/DestinationEditorBase.h"
#include "rest/widgets/modulation/SourceEditorBase.h"

namespace Tarvel::JuceTarvelLib
{

// Cells of the blocks of a list, through its work entry.
class ModulationMatrixCells
{
public:
    ModulationMatrixCells(DeclarativeUI::IViewControlledWithParamList& list, size_t workIndex, const char* owner)
        : m_list(list)
        , m_workIndex(workIndex)
        , m_owner(owner)
    {
    }

    // The id of source s and destination d in the block at list index; -1 for an undeclared
    // block, and -1 with a logged error for an index out of range.
    int32_t Cell(size_t block, int32_t s, int32_t d, int32_t nbSrc, int32_t nbDest) const;
    bool IsDeclared(size_t block) const { return m_list.paramList[block] != -1; }
    // Reads give the fallback for an id without parameter; writes to one are refused (logged).
    float Value(int32_t id, float fallback);
    int32_t ValueIndex(int32_t id);
    void Write(int32_t id, float value);

    // How many cells have a reading controller (bounded: the oldest are dropped together).
    size_t GetReaderCount() const { return m_readers.size(); }
    static constexpr size_t kMaxReaders = 4096;

private:
    IParameterController* WorkController(int32_t id);
    IParameterController* ReadController(int32_t id);

    // The last reader found per slot of the id's low bits, in front of the map: a refresh reads
    // the same row of cells each time, which these slots hold without a hash look-up.
    struct RecentReader
    {
        int32_t id = -1;
        IParameterController* controller = nullptr;
    };
    static constexpr size_t kRecentSlots = 256;

    DeclarativeUI::IViewControlledWithParamList& m_list;
    size_t m_workIndex;
    const char* m_owner;
    std::unordered_map<int32_t, std::unique_ptr<IParameterController>> m_readers;
    std::array<RecentReader, kRecentSlots> m_recent{};
};

class SourceEditorWithMatrix : public SourceEditorBase, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : size_t
    {
        FirstAmount = 0,
        FirstActivated = 1,
        FirstSidechain = 2,
        FirstSidechainAmount = 3,
        FirstSidechainActivated = 4,
        CurrentModSrc = 5,
        CurrentModDest = 6,
        ParamGetter = 7,
    };
    static const std::vector<std::string>& RoleNames();

    SourceEditorWithMatrix(DeclarativeUI::SShared& context, const std::string& name, const rapidxml::xml_node<>& node,
                           const DeclarativeUI::ParamListSpec& spec);
    static std::unique_ptr<SourceEditorWithMatrix> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                          DeclarativeUI::SShared& context);

    std::vector<ModulationEntry> GetDestinationModulations(int32_t dest) override;
    bool IsAmountActive(int32_t src, int32_t dest) override;
    bool IsSidechainActive(int32_t src, int32_t dest) override;
    ModulationAssignment AssignSource(int32_t src, int32_t dest) override;
    ModulationAssignment AssignSidechain(int32_t src, int32_t dest, int32_t sidechainSrc) override;
    void RemoveAssignment(int32_t amountId) override;
    void ClearParameter(int32_t id) override;
    void CleanUpSidechain(int32_t src, int32_t dest) override;

    // Freezes the editor while another part of the interface edits one modulation.
    void UpdateViewFromModel(int32_t id) override;

    int32_t CellId(Role block, int32_t src, int32_t dest) const;

    using SourceEditorBase::RegisterSignalImpl;
    using SourceEditorBase::RegisterSlotImpl;

private:
    ModulationMatrixCells m_cells;
};

// The destination editor's parameters.
class ModulationMatrixParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : size_t
    {
        FirstAmount = 0,
        FirstActivated = 1,
        FirstCurve = 2,
        FirstSourceActivated = 3,
        FirstMinRange = 4,
        FirstMaxRange = 5,
        DestNames = 6,
        PresetLoading = 7,
        InternalParamGetter = 8,
    };
    static const std::vector<std::string>& RoleNames();

    ModulationMatrixParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                    DeclarativeUI::SmartComponent* component, const DeclarativeUI::ParamListSpec& spec,
                                    int32_t nbDest, int32_t nbSrc);

    void UpdateViewFromModel(int32_t id) override;
    // A preset starts (true) or ends loading; nothing to do in this program.
    virtual void OnPresetLoading(bool) {}

    int32_t CellId(Role block, int32_t src, int32_t dest) const;

protected:
    int32_t m_nbDest;
    int32_t m_nbSrc;
    ModulationMatrixCells m_cells;
};

class DestinationEditorWithMatrix : public DestinationEditorBase, public ModulationMatrixParamController
{
public:
    DestinationEditorWithMatrix(DeclarativeUI::SShared& context, const std::string& name,
                                const rapidxml::xml_node<>& node, const DeclarativeUI::ParamListSpec& spec);
    static std::unique_ptr<DestinationEditorWithMatrix>
    Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);

    std::vector<DestinationEntry> GetSourceModulations(int32_t source) override;
    int32_t GetSourceActivatedId(int32_t source) override;

    const std::vector<uint8_t>& GetHiddenDestinations() const { return m_hidden; }

    using DestinationEditorBase::RegisterSignalImpl;
    using DestinationEditorBase::RegisterSlotImpl;

private:
    std::vector<uint8_t> m_hidden;
};

} // namespace Tarvel::JuceTarvelLib
