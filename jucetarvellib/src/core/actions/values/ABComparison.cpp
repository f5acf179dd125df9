/*
 * Keeps two sets of parameter values and exchanges them on request. Create finds the marker
 * parameters by name and passes the ids to the constructor, which sorts them into number maps and
 * text block maps. UpdateViewFromModel follows the live parameters, Switch writes the held set
 * into them and keeps the outgoing one, and Duplicate overwrites the held set. onAllGUILoaded has
 * to run before a switch, since it replaces the constructor's initial values with the live ones.
 */
#include "core/actions/values/ABComparison.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IUndoSystem.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The header just declares this type, so the destructor is defined in this file, where unique_ptr
// sees the complete type it deletes.
struct ABComparison::OwnSignal
{
    boost::signals2::signal<void(int)> signal;
};

namespace
{
// Null at either stage gives null, which the callers take as having no undo system.
IUndoSystem* UndoSystemOf(IParameterControllerGenerator* generator)
{
    IPresetManager* presets = generator != nullptr ? generator->GetPresetManager() : nullptr;
    return presets != nullptr ? presets->GetUndoSystem() : nullptr;
}

// Whether the generator's controller for id takes part in a comparison.
bool IsCompared(IParameterControllerGenerator& generator, int32_t id)
{
    const std::unique_ptr<IParameterController> controller(generator.CreateParameterController(id, nullptr, nullptr));
    return controller != nullptr && controller->IsStoredInPreset() && !controller->IsExcludedFromComparison();
}
} // namespace

std::vector<int32_t> ABComparison::ComparedIds(IParameterControllerGenerator& generator, int32_t lastVstId,
                                               int32_t lastInternalId, int32_t abViewId)
{
    std::vector<int32_t> ids;
    // The 64-bit counter lets lastVstId be the largest int32_t without overflow; with -1 the loop
    // does not run.
    for (int64_t id = 0; id <= static_cast<int64_t>(lastVstId); ++id)
        if (IsCompared(generator, static_cast<int32_t>(id)))
            ids.push_back(static_cast<int32_t>(id));
    // Internal ids have the top bit set and are negative as int32_t, so they are counted unsigned.
    // A lastInternalId of -2147483646 is 0x80000002, which covers the three ids from 0x80000000 to
    // 0x80000002.
    for (uint64_t id = 0x80000000u; id <= static_cast<uint32_t>(lastInternalId); ++id)
        if (IsCompared(generator, static_cast<int32_t>(static_cast<uint32_t>(id))))
            ids.push_back(static_cast<int32_t>(static_cast<uint32_t>(id)));
    // Added without the comparison test, as the constructor takes the last id for the view
    // parameter.
    ids.push_back(abViewId);
    return ids;
}

ABComparison* ABComparison::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> listed = attributes.paramIds;
    if (attributes.paramId != -1)
        listed.push_back(attributes.paramId);
    int32_t lastVst = -1, lastInternal = -1, abView = -1;
    bool haveVst = false, haveInternal = false, haveView = false;
    IParameterControllerGenerator* generator = context.parameterControllerGenerator;
    for (const int32_t id : listed)
    {
        const std::unique_ptr<IParameterController> controller(
            id != -1 && generator != nullptr ? generator->CreateParameterController(id, nullptr, nullptr) : nullptr);
        if (controller == nullptr)
            continue;
        const std::string& name = controller->GetParameterName();
        if (name == "LastVSTParam")
            std::tie(lastVst, haveVst) = std::pair(id, true);
        else if (name == "LastInternalParam")
            std::tie(lastInternal, haveInternal) = std::pair(id, true);
        else if (name == "ABView")
            std::tie(abView, haveView) = std::pair(id, true);
    }
    // A null generator yields no controllers and so ends here too, which is why it can be
    // dereferenced below.
    if (!haveVst || !haveInternal || !haveView)
        throw CException("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.",
                         "Tarvel::JuceTarvelLib::ABComparison::Create", __LINE__);
    return new ABComparison(title, generator, ComparedIds(*generator, lastVst, lastInternal, abView));
}

ABComparison::ABComparison(const std::string& title, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& ids)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
    , m_startSwitching(std::make_unique<OwnSignal>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!ids.empty())
        m_abViewId = ids.back();
    // Stops before the last id, so this loop enters no value for the view parameter. Entry i is
    // taken to belong to ids[i].
    for (size_t i = 0; i + 1 < ids.size(); ++i)
    {
        const ParamEntry& entry = GetEntries()[i];
        if (entry.controller == nullptr)
            continue;
        if (entry.controller->IsTextValue())
        {
            // Indexing creates the empty blocks, so the three maps share one set of keys.
            m_currentBlocks[ids[i]];
            m_otherBlocks[ids[i]];
            m_backupBlocks[ids[i]];
        }
        else
        {
            m_currentValues[ids[i]] = 0.0f;
            m_otherValues[ids[i]] = entry.controller->GetDefaultNormalizedValue();
        }
    }
    RegisterSignal("StartSwitchingStates", &m_startSwitching->signal);
    RegisterSlot<void()>("SwitchStates", [this] { Switch(); });
    RegisterSlot<void()>("DuplicateState", [this] { Duplicate(); });
}

ABComparison::~ABComparison()
{
    m_startSwitching.reset();
}

// Copies one live parameter into the current state. Updates during a switch are dropped, because
// they would overwrite the outgoing values that Switch still has to store as the other state.
void ABComparison::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_switching)
        return;
    if (const auto value = m_currentValues.find(id); value != m_currentValues.end())
        value->second = GetParameterController(id).GetNormalizedValue();
    else if (const auto block = m_currentBlocks.find(id); block != m_currentBlocks.end())
    {
        const std::string_view bytes = GetParameterController(id).GetTextValue();
        block->second.assign(bytes.data(), bytes.size());
        // Duplicate and Switch take the live block from this backup.
        m_backupBlocks[id] = block->second;
    }
}

void ABComparison::onAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& [id, value] : m_currentValues)
        UpdateViewFromModel(id);
    for (const auto& [id, block] : m_currentBlocks)
        UpdateViewFromModel(id);
    // Both states start out equal.
    Duplicate();
}

void ABComparison::Switch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    IUndoSystem* undo = UndoSystemOf(GetGenerator());
    bool suspended = false;
    if (undo != nullptr && undo->IsRecordingEnabled() && !undo->IsBusy())
    {
        // An exchange is its own inverse, so the same step serves as undo and redo. A replay also
        // flips the view parameter, from 0 to 1 or from 1 to 0.
        const auto step = [this] {
            Switch();
            SetParamValue(m_abViewId, 1.0f - GetParameterController(m_abViewId).GetNormalizedValue(), false);
        };
        undo->AddAction(step, step, "Switch A / B");
        undo->SetRecordingSuspended(true);
        suspended = true;
    }
    // Receivers get 1 before the first write and 0 after the last. The flag is raised after this
    // call, so a parameter they change in response is still taken into the current state.
    m_startSwitching->signal(1);
    m_switching = true;
    // Held 0.2 against current 0.7 writes 0.2, while equal values cause no write. The swap below
    // then makes the old live values the held ones.
    for (const auto& [id, held] : m_otherValues)
        if (held != m_currentValues[id])
            SetParamValue(id, held, false);
    std::swap(m_currentValues, m_otherValues);
    for (auto& [id, current] : m_currentBlocks)
    {
        // With five live bytes a held "abc" is written with two zero bytes added; with two live
        // bytes it is written as "ab".
        const size_t liveLength = GetParameterController(id).GetTextValue().size();
        std::string written = m_otherBlocks[id];
        written.resize(liveLength, '\0');
        SetParamValueFromText(id, written, false);
        // The outgoing block has to be saved before the backup takes the new bytes.
        m_otherBlocks[id] = m_backupBlocks[id];
        current = written;
        m_backupBlocks[id] = written;
    }
    m_switching = false;
    m_startSwitching->signal(0);
    if (suspended)
        undo->SetRecordingSuspended(false);
}

// Undo restores captured copies of the previous held state and leaves the live parameters alone.
// Redo duplicates again from whatever is live at that time.
void ABComparison::Duplicate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (IUndoSystem* undo = UndoSystemOf(GetGenerator()); undo != nullptr && !undo->IsBusy())
        undo->AddAction([this] { Duplicate(); },
                        [this, values = m_otherValues, blocks = m_otherBlocks] {
                            m_otherValues = values;
                            m_otherBlocks = blocks;
                        },
                        "Duplicate A / B");
    m_otherValues = m_currentValues;
    for (const auto& [id, backup] : m_backupBlocks)
        m_otherBlocks[id] = backup;
}

} // namespace Tarvel::JuceTarvelLib
