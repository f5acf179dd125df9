/*
 * Keeps modulations in a matrix of parameters, one block of consecutive ids per role, for the
 * source and destination editors. ModulationMatrixCells turns block, source and destination into a
 * parameter id, reads through cached controllers and writes through one work entry that is
 * re-bound to the id. A cell counts as a modulation when its amount differs from the neutral
 * value. The source editor lists, creates and removes the modulations of a destination; the
 * destination editor lists the destinations of a source. An id of -1 means no parameter, and reads
 * then give a fallback.
 */
#include "rest/widgets/modulation/ModulationMatrix.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/modulation/ModulationBinding.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Normalized amounts run from 0 to 1 with no modulation in the middle. 0.625 is a quarter of the
// way from there to the maximum and 0.75 is half; a start value equal to the neutral one would not
// be seen as a modulation.
constexpr float kNeutralAmount = 0.5f;
constexpr float kStartAmount = 0.625f;
constexpr float kStartSidechainAmount = 0.75f;
constexpr float kSwitchOn = 0.5f;

// The roles serve as positions in paramList, so the order of names in RoleNames must match the
// Role enumerators.
DeclarativeUI::ParamListSpec MatrixSpec(const rapidxml::xml_node<>& node, const std::string& name,
                                        DeclarativeUI::SShared& context, const std::vector<std::string>& roles)
{
    return DeclarativeUI::ParamListSpec::WithParamNames(
        DeclarativeUI::ParamListSpec(DeclarativeUI::GetParametersAttributes(node, name, context, "param")), roles);
}
} // namespace

// ---- Cells -------------------------------------------------------------------------------------

int32_t ModulationMatrixCells::Cell(size_t block, int32_t s, int32_t d, int32_t nbSrc, int32_t nbDest) const
{
    if (s < 0 || s >= nbSrc)
    {
        TLOG("param", CLog::Error, m_owner << ": out of range src index.");
        return -1;
    }
    if (d < 0 || d >= nbDest)
    {
        TLOG("param", CLog::Error, m_owner << ": out of range dest index.");
        return -1;
    }
    const int32_t first = m_list.paramList[block];
    // Sources vary fastest: with first = 100 and nbSrc = 8, source 3 of destination 2 is 100 + 3 +
    // 16 = 119.
    return first == -1 ? -1 : first + s + nbSrc * d;
}

// Binds the single work entry to id and returns its controller, so the result serves one cell
// until the next call. Binding is skipped if the entry already has this id.
IParameterController* ModulationMatrixCells::WorkController(int32_t id)
{
    if (m_list.GetEntries()[m_workIndex].paramId != id)
        m_list.SetParamId(m_workIndex, id);
    try
    {
        // The work entry's own controller: no look-up by id over the whole list.
        return &m_list.GetParameterControllerAt(m_workIndex);
    }
    catch (const Tarvel::CException& e)
    {
        // An undeclared or out-of-range cell has no parameter: nothing else may be written instead.
        TLOG("param", CLog::Error, m_owner << ": " << e.what());
        return nullptr;
    }
}

// Looks in a small array of recent controllers, then in the map, and creates one last. The map
// owns the controllers, so a returned pointer lasts until the map is cleared; Value and ValueIndex
// use it at once and don't keep it.
IParameterController* ModulationMatrixCells::ReadController(int32_t id)
{
    RecentReader& recent = m_recent[static_cast<uint32_t>(id) % kRecentSlots];
    if (recent.id == id && recent.controller != nullptr)
        return recent.controller;
    if (const auto found = m_readers.find(id); found != m_readers.end())
    {
        recent = {id, found->second.get()};
        return recent.controller;
    }
    DeclarativeUI::IParameterControllerGenerator* generator = m_list.GetGenerator();
    IParameterController* controller =
        generator != nullptr ? generator->CreateParameterController(id, m_list.GetComponent(), nullptr) : nullptr;
    if (controller == nullptr)
    {
        // Not kept: a later read asks the generator again, as a re-bound work entry would.
        TLOG("param", CLog::Error, m_owner << ": no parameter controller for cell " << id);
        return nullptr;
    }
    // A full map is emptied as a whole. The recent slots hold plain pointers to its controllers
    // and must be emptied with it, or they would point to deleted objects.
    if (m_readers.size() >= kMaxReaders)
    {
        m_readers.clear();
        m_recent.fill({});
    }
    m_readers.emplace(id, std::unique_ptr<IParameterController>(controller));
    // The slot is the one above: clearing the map emptied it, so it is written after.
    m_recent[static_cast<uint32_t>(id) % kRecentSlots] = {id, controller};
    return controller;
}

// The fallback covers both an id of -1 and a cell whose controller can't be created. Callers pass
// the reading they want for a missing cell: neutral for amounts, 1 for switches.
float ModulationMatrixCells::Value(int32_t id, float fallback)
{
    if (id == -1)
        return fallback;
    IParameterController* controller = ReadController(id);
    return controller != nullptr ? controller->GetNormalizedValue() : fallback;
}

int32_t ModulationMatrixCells::ValueIndex(int32_t id)
{
    if (id == -1)
        return 0;
    IParameterController* controller = ReadController(id);
    return controller != nullptr ? controller->GetValueIndex() : 0;
}

void ModulationMatrixCells::Write(int32_t id, float value)
{
    if (IParameterController* controller = WorkController(id))
        controller->SetNormalizedValue(value, true);
}

// ---- Source editor -----------------------------------------------------------------------------

const std::vector<std::string>& SourceEditorWithMatrix::RoleNames()
{
    static const std::vector<std::string> names = {
        "first-amount",    "first-activated",  "first-sidechain", "first-sidechain-amount", "first-sidechain-activated",
        "current-mod-src", "current-mod-dest", "__param_getter__"};
    return names;
}

SourceEditorWithMatrix::SourceEditorWithMatrix(DeclarativeUI::SShared& context, const std::string& name,
                                               const rapidxml::xml_node<>& node,
                                               const DeclarativeUI::ParamListSpec& spec)
    : SourceEditorBase(context, name, node)
    , IViewControlledWithParamList(context.parameterControllerGenerator, this, spec)
    , m_cells(*this, ParamGetter, "SourceEditorWithMatrix")
{
    CheckParam(FirstAmount);
    // One value is set aside for no destination, as UpdateViewFromModel takes 0 to mean none
    // chosen. A parameter with 17 values thus gives 16 destinations.
    if (paramList[CurrentModDest] != -1)
        nbDest = GetParamNumValues(paramList[CurrentModDest]) - 1;
    SetParamId(ParamGetter, paramList[FirstAmount]);
}

std::unique_ptr<SourceEditorWithMatrix> SourceEditorWithMatrix::Create(const rapidxml::xml_node<>& node,
                                                                       const std::string& name,
                                                                       DeclarativeUI::SShared& context)
{
    return std::make_unique<SourceEditorWithMatrix>(context, name, node, MatrixSpec(node, name, context, RoleNames()));
}

int32_t SourceEditorWithMatrix::CellId(Role block, int32_t src, int32_t dest) const
{
    return m_cells.Cell(block, src, dest, nbSrc, nbDest);
}

std::vector<ModulationEntry> SourceEditorWithMatrix::GetDestinationModulations(int32_t dest)
{
    std::vector<ModulationEntry> entries;
    entries.reserve(displayedSources.size());
    // The shown destination's row of amount cells; a source or destination out of range goes
    // through CellId, which says so in the log.
    const int32_t firstAmount = paramList[FirstAmount];
    const bool rowInRange = dest >= 0 && dest < nbDest && firstAmount != -1;
    // Worked out once for the row: with firstAmount = 100, nbSrc = 8 and dest = 2 it is 116, and
    // source 3 then gives 119.
    const int32_t rowStart = rowInRange ? firstAmount + nbSrc * dest : -1;
    for (const uint8_t s : displayedSources)
    {
        const int32_t amountId = rowInRange && s < nbSrc ? rowStart + s : CellId(FirstAmount, s, dest);
        if (amountId == -1 || m_cells.Value(amountId, kNeutralAmount) == kNeutralAmount)
            continue;
        ModulationEntry entry;
        entry.source = s;
        entry.amountId = amountId;
        // A display re-bound to no parameter could not read its switch: only a declared one.
        if (m_cells.IsDeclared(FirstActivated))
            entry.activatedId = CellId(FirstActivated, s, dest);
        // Without a sidechain block no modulation has one (an undeclared cell reads as none).
        const int32_t h = m_cells.IsDeclared(FirstSidechain) ? m_cells.ValueIndex(CellId(FirstSidechain, s, dest)) : 0;
        // The stored index is one above the source: 0 is none and 3 means source 2. A sidechain is
        // reported if a source is chosen and its amount isn't neutral.
        const int32_t sidechainAmountId = h != 0 ? CellId(FirstSidechainAmount, s, dest) : -1;
        if (h != 0 && m_cells.Value(sidechainAmountId, kNeutralAmount) != kNeutralAmount)
        {
            entry.hasSidechain = true;
            entry.sidechainSource = static_cast<uint8_t>(h - 1);
            entry.sidechainAmountId = sidechainAmountId;
            if (m_cells.IsDeclared(FirstSidechainActivated))
                entry.sidechainActivatedId = CellId(FirstSidechainActivated, s, dest);
        }
        entries.push_back(entry);
    }
    return entries;
}

// Without a switch block a modulation can't be turned off and counts as active. A switch that
// can't be read gives 1, thus active too.
bool SourceEditorWithMatrix::IsAmountActive(int32_t src, int32_t dest)
{
    return !m_cells.IsDeclared(FirstActivated) || m_cells.Value(CellId(FirstActivated, src, dest), 1.f) >= kSwitchOn;
}

bool SourceEditorWithMatrix::IsSidechainActive(int32_t src, int32_t dest)
{
    return !m_cells.IsDeclared(FirstSidechainActivated) ||
           m_cells.Value(CellId(FirstSidechainActivated, src, dest), 1.f) >= kSwitchOn;
}

ModulationAssignment SourceEditorWithMatrix::AssignSource(int32_t src, int32_t dest)
{
    const int32_t id = CellId(FirstAmount, src, dest);
    m_cells.Write(id, kStartAmount);
    return {id, id != -1};
}

ModulationAssignment SourceEditorWithMatrix::AssignSidechain(int32_t src, int32_t dest, int32_t sidechainSrc)
{
    // The amount is written before the source. In the other order, a CleanUpSidechain between the
    // two writes would find a source with a neutral amount and clear it.
    m_cells.Write(CellId(FirstSidechainAmount, src, dest), kStartSidechainAmount);
    const int32_t sourceId = CellId(FirstSidechain, src, dest);
    // Index 0 means no sidechain, so sources start at 1. With nbSrc = 4, source 1 gives 2 / 4 =
    // 0.5, which is index 2 in a parameter with 5 values. The test for 0 avoids a division by
    // zero.
    const float source = nbSrc == 0 ? 0.f : static_cast<float>(sidechainSrc + 1) / static_cast<float>(nbSrc);
    m_cells.Write(sourceId, source);
    if (m_cells.IsDeclared(FirstSidechainActivated))
        m_cells.Write(CellId(FirstSidechainActivated, src, dest), 1.f);
    return {sourceId, true};
}

// Leaves the sidechain cells as they are; CleanUpSidechain clears the sidechain source of a
// modulation whose amount is neutral.
void SourceEditorWithMatrix::RemoveAssignment(int32_t amountId)
{
    m_cells.Write(amountId, kNeutralAmount);
}

void SourceEditorWithMatrix::ClearParameter(int32_t id)
{
    m_cells.Write(id, 0.f);
}

// Clears the sidechain source if either amount is neutral, the sidechain's or the modulation's. An
// amount without a parameter reads as neutral, so it clears the source too. The index is read
// again before the second test.
void SourceEditorWithMatrix::CleanUpSidechain(int32_t src, int32_t dest)
{
    if (!m_cells.IsDeclared(FirstSidechain))
        return;
    const int32_t sourceId = CellId(FirstSidechain, src, dest);
    if (m_cells.ValueIndex(sourceId) != 0 &&
        m_cells.Value(CellId(FirstSidechainAmount, src, dest), kNeutralAmount) == kNeutralAmount)
        m_cells.Write(sourceId, 0.f);
    // Without a modulation its sidechain goes too; the amount itself stays neutral, since 0
    // would be a full negative modulation.
    if (m_cells.ValueIndex(sourceId) != 0 &&
        m_cells.Value(CellId(FirstAmount, src, dest), kNeutralAmount) == kNeutralAmount)
        m_cells.Write(sourceId, 0.f);
}

void SourceEditorWithMatrix::UpdateViewFromModel(int32_t id)
{
    const int32_t src = paramList[CurrentModSrc], dest = paramList[CurrentModDest];
    if (src == -1 || dest == -1 || (id != src && id != dest))
        return;
    // Either parameter above 0 means a modulation is current, which freezes and hides this editor.
    // When both return to 0 it is unfrozen but not shown again from here.
    const bool frozen = GetParameterController(src).GetNormalizedValue() > 0.f ||
                        GetParameterController(dest).GetNormalizedValue() > 0.f;
    SetFrozen(frozen);
    if (frozen)
        Hide();
}

// ---- Destination editor ------------------------------------------------------------------------

const std::vector<std::string>& ModulationMatrixParamController::RoleNames()
{
    static const std::vector<std::string> names = {
        "first-amount",    "first-activated", "first-curve",    "first-source-activated",   "first-min-range",
        "first-max-range", "dest-names",      "preset-loading", "__internal-param-getter__"};
    return names;
}

ModulationMatrixParamController::ModulationMatrixParamController(
    DeclarativeUI::IParameterControllerGenerator* generator, DeclarativeUI::SmartComponent* component,
    const DeclarativeUI::ParamListSpec& spec, int32_t nbDest, int32_t nbSrc)
    : IViewControlledWithParamList(generator, component, spec)
    , m_nbDest(nbDest)
    , m_nbSrc(nbSrc)
    , m_cells(*this, InternalParamGetter, "ModulationMatrixParamController")
{
}

int32_t ModulationMatrixParamController::CellId(Role block, int32_t src, int32_t dest) const
{
    return m_cells.Cell(block, src, dest, m_nbSrc, m_nbDest);
}

void ModulationMatrixParamController::UpdateViewFromModel(int32_t id)
{
    const int32_t loading = paramList[PresetLoading];
    if (loading != -1 && id == loading)
        OnPresetLoading(GetParameterController(loading).GetNormalizedValue() > 0.5f);
}

// The counts passed on are read from the editor base, which must therefore be constructed before
// ModulationMatrixParamController.
DestinationEditorWithMatrix::DestinationEditorWithMatrix(DeclarativeUI::SShared& context, const std::string& name,
                                                         const rapidxml::xml_node<>& node,
                                                         const DeclarativeUI::ParamListSpec& spec)
    : DestinationEditorBase(context, name, node)
    , ModulationMatrixParamController(context.parameterControllerGenerator, this, spec, nbDest, nbSrc)
{
    if (paramList[DestNames] != -1)
        destinationNames = GetParamValueNames(paramList[DestNames]);
    const XmlNode* style = context.GetNodeStyle(&node);
    if (GetBoolAttributeOrDefault("allow-hiding-dests", &node, style, false, context.doubleConstants))
    {
        // One flag per destination; max keeps a negative count from becoming a huge size. Without
        // the attribute no flags are assigned, and GetSourceModulations treats a destination
        // beyond the end as shown.
        m_hidden.assign(static_cast<size_t>(std::max(nbDest, 0)), 0);
        RegisterSlot<void(int, int)>("HideDest", [this](int dest, int hidden) {
            if (dest >= 0 && static_cast<size_t>(dest) < m_hidden.size())
                m_hidden[static_cast<size_t>(dest)] = hidden != 0 ? 1 : 0;
        });
    }
}

std::unique_ptr<DestinationEditorWithMatrix> DestinationEditorWithMatrix::Create(const rapidxml::xml_node<>& node,
                                                                                 const std::string& name,
                                                                                 DeclarativeUI::SShared& context)
{
    return std::make_unique<DestinationEditorWithMatrix>(context, name, node,
                                                         MatrixSpec(node, name, context, RoleNames()));
}

std::vector<DestinationEntry> DestinationEditorWithMatrix::GetSourceModulations(int32_t source)
{
    std::vector<DestinationEntry> entries;
    for (int32_t d = 0; d < m_nbDest; ++d)
    {
        if (static_cast<size_t>(d) < m_hidden.size() && m_hidden[static_cast<size_t>(d)] != 0)
            continue;
        const int32_t amountId = CellId(FirstAmount, source, d);
        // A destination without a name is left out, which also keeps the index into
        // destinationNames in range.
        if (amountId == -1 || m_cells.Value(amountId, kNeutralAmount) == kNeutralAmount ||
            static_cast<size_t>(d) >= destinationNames.size())
            continue;
        DestinationEntry entry;
        entry.amountId = amountId;
        entry.activatedId = m_cells.IsDeclared(FirstActivated) ? CellId(FirstActivated, source, d) : -1;
        entry.destIndex = d;
        entry.name = destinationNames[static_cast<size_t>(d)];
        entries.push_back(std::move(entry));
    }
    return entries;
}

// This block has one switch per source, not per cell: with first = 300, source 5 gives 305. The
// source isn't range-checked here, so the caller must pass a valid one.
int32_t DestinationEditorWithMatrix::GetSourceActivatedId(int32_t source)
{
    const int32_t first = paramList[FirstSourceActivated];
    return first == -1 ? -1 : first + source;
}

} // namespace Tarvel::JuceTarvelLib
