/*
 * Derives the parameter ids and names of all slots from the declared first slots, and lets two
 * editors read and change modulations through them. The list holds the source switches, when there
 * are any, then slot 0 of each destination, then slot 1 and so on; SlotParamNames, SlotParamIds
 * and SlotIndex have to agree on that order. Both editors find the used slots by the same test, a
 * selector other than 0 and an amount other than exactly 0.5. The source editor also fills the
 * first free slot and frees a slot by its amount id, while the destination editor lists what one
 * source reaches.
 */
#include "rest/widgets/modulation/ModulationSlots.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Compared by exact equality, so an amount only slightly off it already counts as a modulation.
// RemoveAssignment writes this same constant.
constexpr float kModulationSlotsNeutralAmount = 0.5f;
// Has to differ from the neutral amount, or a slot just assigned would still read as free.
constexpr float kModulationSlotsStartAmount = 0.625f;

// Ids per slot: amount and source selector, plus the activation when there is one. Index
// arithmetic on the list goes through this value.
int32_t Stride(bool withActivation)
{
    return withActivation ? 3 : 2;
}

// Tells the two declaration forms apart by their count alone. With 4 destinations and 8 sources,
// 20 ids (8 + 3 * 4) mean activation, and 8 ids (2 * 4) mean none. The 64-bit arithmetic keeps
// large counts from overflowing.
bool WithActivation(size_t declared, int32_t nbDest, int32_t nbSrc)
{
    return static_cast<int64_t>(declared) == static_cast<int64_t>(nbSrc) + 3 * static_cast<int64_t>(nbDest);
}

// Static because it runs while the base class is being constructed, before the controller's own
// members exist. SlotParamIds comes first and throws on a wrong count, so the names are built only
// for a valid declaration.
DeclarativeUI::ParamListSpec SlotListSpec(const std::vector<int32_t>& declaredIds, int32_t nbDest, int32_t nbSrc,
                                          int32_t srcLimit)
{
    DeclarativeUI::ParamListSpec spec;
    spec.paramIds = ModulationSlotsParamController::SlotParamIds(declaredIds, nbDest, nbSrc, srcLimit);
    const bool activation = WithActivation(declaredIds.size(), nbDest, nbSrc);
    std::vector<std::string> names =
        ModulationSlotsParamController::SlotParamNames(nbDest, nbSrc, srcLimit, activation);
    // Without activation the list has no source switches: its entries start with the slots.
    if (!activation)
        names.erase(names.begin(), names.begin() + nbSrc);
    // Copied before the move below, since both fields need the same names.
    spec.expectedNames = names;
    spec.paramNames = std::move(names);
    return spec;
}
} // namespace

std::vector<int32_t> DeclaredParamIds(const rapidxml::xml_node<>& node, const std::string& name,
                                      DeclarativeUI::SShared& context)
{
    DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // A description with one single id may carry it in paramId and leave the list empty; it
    // becomes a list of one here. With neither, the result is empty.
    if (attributes.paramIds.empty() && attributes.paramId != -1)
        return {attributes.paramId};
    return attributes.paramIds;
}

// ---- Controller --------------------------------------------------------------------------------

std::vector<std::string> ModulationSlotsParamController::SlotParamNames(int32_t nbDest, int32_t nbSrc, int32_t srcLimit,
                                                                        bool withActivation)
{
    std::vector<std::string> names;
    // Written even without activation; SlotListSpec then drops them. The controller's m_names
    // keeps them, so in that case its indices run nbSrc ahead of the parameter list's.
    for (int32_t i = 0; i < nbSrc; ++i)
        names.push_back("src" + std::to_string(i) + "-activated");
    for (int32_t k = 0; k < nbDest; ++k)
    {
        const std::string dest = "dest" + std::to_string(k) + "-";
        names.push_back(dest + "amount-first");
        names.push_back(dest + "src-first");
        if (withActivation)
            names.push_back(dest + "activated-first");
    }
    // Slot outside, destination inside: the same nesting as in SlotParamIds, on which the pairing
    // of names and ids rests. A srcLimit of 1 adds nothing.
    for (int32_t j = 1; j < srcLimit; ++j)
        for (int32_t k = 0; k < nbDest; ++k)
        {
            const std::string dest = "dest" + std::to_string(k) + "-";
            names.push_back(dest + "INTERNAL-amount-" + std::to_string(j));
            names.push_back(dest + "INTERNAL-src-" + std::to_string(j));
            if (withActivation)
                names.push_back(dest + "INTERNAL-bypass-" + std::to_string(j));
        }
    return names;
}

std::vector<int32_t> ModulationSlotsParamController::SlotParamIds(const std::vector<int32_t>& declaredIds,
                                                                  int32_t nbDest, int32_t nbSrc, int32_t srcLimit)
{
    const bool activation = WithActivation(declaredIds.size(), nbDest, nbSrc);
    // Only the two exact counts get through, which is what makes the unchecked indexing of
    // declaredIds below valid.
    if (!activation && static_cast<int64_t>(declaredIds.size()) != 2 * static_cast<int64_t>(nbDest))
        throw Tarvel::CException("[ModulationSlotsParamController] Must declare " + std::to_string(2 * nbDest) +
                                     " or  " + std::to_string(nbSrc + 3 * nbDest) + " param ids",
                                 "Tarvel::JuceTarvelLib::ModulationSlotsParamController::"
                                 "GetParamAttributesWithExpectedNames",
                                 __LINE__);
    const int32_t stride = Stride(activation), offset = activation ? nbSrc : 0;
    std::vector<int32_t> ids = declaredIds;
    for (int32_t j = 1; j < srcLimit; ++j)
        for (int32_t k = 0; k < nbDest; ++k)
        {
            // Position of destination k's declared slot. With 2 destinations, 3 sources and
            // activation, destination 1 starts at 1 * 3 + 3 = 6, so its slot 2 gets the ids
            // declaredIds[6] + 2, declaredIds[7] + 2 and declaredIds[8] + 2.
            const size_t first = static_cast<size_t>(k * stride + offset);
            for (int32_t part = 0; part < stride; ++part)
                ids.push_back(declaredIds[first + static_cast<size_t>(part)] + j);
        }
    return ids;
}

ModulationSlotsParamController::ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                                               DeclarativeUI::SmartComponent* component,
                                                               const std::vector<int32_t>& declaredIds, int32_t nbDest,
                                                               int32_t nbSrc, int32_t srcLimit)
    : IViewControlledWithParamList(generator, component, SlotListSpec(declaredIds, nbDest, nbSrc, srcLimit))
    , m_nbDest(nbDest)
    , m_nbSrc(nbSrc)
    , m_srcLimit(srcLimit)
    , m_withActivation(WithActivation(declaredIds.size(), nbDest, nbSrc))
    , m_names(SlotParamNames(nbDest, nbSrc, srcLimit, m_withActivation))
{
    // Covers the declared ids only, which occupy the front of the list; the derived ones behind
    // them are not checked here.
    for (size_t i = 0; i < declaredIds.size(); ++i)
        CheckParam(i);
}

// With 2 destinations, 3 sources and activation, slot 2 of destination 1 is at (1 + 2 * 2) * 3 + 3
// = 18. Neither argument is checked, so callers keep slot below srcLimit and dest below nbDest.
size_t ModulationSlotsParamController::SlotIndex(int32_t slot, int32_t dest) const
{
    const int32_t stride = Stride(m_withActivation), offset = m_withActivation ? m_nbSrc : 0;
    return static_cast<size_t>((dest + slot * m_nbDest) * stride + offset);
}

int32_t ModulationSlotsParamController::AmountId(int32_t slot, int32_t dest) const
{
    return paramList[SlotIndex(slot, dest)];
}

int32_t ModulationSlotsParamController::SourceId(int32_t slot, int32_t dest) const
{
    return paramList[SlotIndex(slot, dest) + 1];
}

// Answers -1 without activation, where index + 2 would already be the next slot's amount.
int32_t ModulationSlotsParamController::ActivationId(int32_t slot, int32_t dest) const
{
    return m_withActivation ? paramList[SlotIndex(slot, dest) + 2] : -1;
}

// The index must come from SlotIndex, plus 1 for the selector or 2 for the activation.
IParameterController& ModulationSlotsParamController::SlotController(size_t index)
{
    // The entry at the slot's own index, without a search by id, while it is the entry a search
    // would answer: an unswitched list whose entry still carries the slot's id.
    const std::vector<ParamEntry>& entries = GetEntries();
    if (GetCurrentIndex() == -1 && index < entries.size() && index < paramList.size() &&
        entries[index].controller != nullptr && entries[index].paramId == paramList[index])
        return *entries[index].controller;
    return GetParameterController(paramList[index]);
}

int32_t ModulationSlotsParamController::SourceValueIndex(int32_t slot, int32_t dest)
{
    return SlotController(SlotIndex(slot, dest) + 1).GetValueIndex();
}

float ModulationSlotsParamController::Amount(int32_t slot, int32_t dest)
{
    return SlotController(SlotIndex(slot, dest)).GetNormalizedValue();
}

// ---- Source editor -----------------------------------------------------------------------------

SourceEditorWithSlots::SourceEditorWithSlots(DeclarativeUI::SShared& context, const std::string& name,
                                             const rapidxml::xml_node<>& node, const std::vector<int32_t>& declaredIds)
    : SourceEditorBase(context, name, node)
    , ModulationSlotsParamController(context.parameterControllerGenerator, this, declaredIds, nbDest, nbSrc, srcLimit)
{
}

std::unique_ptr<SourceEditorWithSlots> SourceEditorWithSlots::Create(const rapidxml::xml_node<>& node,
                                                                     const std::string& name,
                                                                     DeclarativeUI::SShared& context)
{
    return std::make_unique<SourceEditorWithSlots>(context, name, node, DeclaredParamIds(node, name, context));
}

// Lists the used slots in slot order, so the editor's knobs follow slot numbers. A source held by
// two slots gives two entries, and a destination out of range gives none. Fields not set here keep
// their defaults.
std::vector<ModulationEntry> SourceEditorWithSlots::GetDestinationModulations(int32_t dest)
{
    std::vector<ModulationEntry> entries;
    if (dest < 0 || dest >= m_nbDest)
        return entries;
    for (int32_t j = 0; j < m_srcLimit; ++j)
    {
        const int32_t v = SourceValueIndex(j, dest);
        if (v == 0 || Amount(j, dest) == kModulationSlotsNeutralAmount)
            continue;
        ModulationEntry entry;
        // Selector value 0 means no source, so value 4 stands for source 3.
        entry.source = static_cast<uint8_t>(v - 1);
        entry.amountId = AmountId(j, dest);
        entries.push_back(entry);
    }
    return entries;
}

// Takes the lowest slot that is free, meaning it selects nothing or its amount is neutral. Whether
// src already modulates dest is not examined. When all slots are used nothing is written and the
// default assignment is returned.
ModulationAssignment SourceEditorWithSlots::AssignSource(int32_t src, int32_t dest)
{
    if (dest < 0 || dest >= m_nbDest)
        return {};
    for (int32_t j = 0; j < m_srcLimit; ++j)
    {
        if (SourceValueIndex(j, dest) != 0 && Amount(j, dest) != kModulationSlotsNeutralAmount)
            continue;
        // Normalises the selector, whose values run from 0 (none) to nbSrc: source 3 of 8 becomes
        // 4 / 8 = 0.5.
        const float source = m_nbSrc == 0 ? 0.f : static_cast<float>(src + 1) / static_cast<float>(m_nbSrc);
        // The selector goes first. A free slot may still select an old source at a neutral amount,
        // and raising the amount first would let that source modulate for a moment.
        SetParamValue(SourceId(j, dest), source, true);
        SetParamValue(AmountId(j, dest), kModulationSlotsStartAmount, true);
        return {AmountId(j, dest), true};
    }
    return {};
}

// Searches for the slot by its amount id; an id that belongs to no slot changes nothing.
void SourceEditorWithSlots::RemoveAssignment(int32_t amountId)
{
    for (int32_t j = 0; j < m_srcLimit; ++j)
        for (int32_t k = 0; k < m_nbDest; ++k)
            if (AmountId(j, k) == amountId)
            {
                // Neutral amount first, so the slot has no effect any more when its selector
                // changes.
                SetParamValue(amountId, kModulationSlotsNeutralAmount, true);
                SetParamValue(SourceId(j, k), 0.f, true);
                return;
            }
}

// ---- Destination editor ------------------------------------------------------------------------

DestinationEditorWithSlots::DestinationEditorWithSlots(DeclarativeUI::SShared& context, const std::string& name,
                                                       const rapidxml::xml_node<>& node,
                                                       const std::vector<int32_t>& declaredIds)
    : DestinationEditorBase(context, name, node)
    , ModulationSlotsParamController(context.parameterControllerGenerator, this, declaredIds, nbDest, nbSrc, srcLimit)
{
}

std::unique_ptr<DestinationEditorWithSlots> DestinationEditorWithSlots::Create(const rapidxml::xml_node<>& node,
                                                                               const std::string& name,
                                                                               DeclarativeUI::SShared& context)
{
    return std::make_unique<DestinationEditorWithSlots>(context, name, node, DeclaredParamIds(node, name, context));
}

// Rebuilds m_usedSlots for all sources on each call, and only then picks out the requested one.
// GetUsedSlots therefore shows the state of the last call here, ordered by destination and then by
// slot.
std::vector<DestinationEntry> DestinationEditorWithSlots::GetSourceModulations(int32_t source)
{
    m_usedSlots.clear();
    for (int32_t k = 0; k < m_nbDest; ++k)
        for (int32_t j = 0; j < m_srcLimit; ++j)
        {
            const int32_t c = SourceValueIndex(j, k);
            if (c != 0 && Amount(j, k) != kModulationSlotsNeutralAmount)
                m_usedSlots.push_back({c - 1, k, j});
        }
    std::vector<DestinationEntry> entries;
    for (const UsedSlot& used : m_usedSlots)
    {
        if (used.source != source)
            continue;
        DestinationEntry entry;
        entry.amountId = AmountId(used.slot, used.dest);
        entry.activatedId = ActivationId(used.slot, used.dest);
        entry.destIndex = used.dest;
        // Destinations beyond the given names get a numbered one, such as "Dest 5".
        entry.name = static_cast<size_t>(used.dest) < destinationNames.size()
                         ? destinationNames[static_cast<size_t>(used.dest)]
                         : "Dest " + std::to_string(used.dest);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// With activation the list begins with one switch per source, so the source number is the list
// index. Without it those places hold slots, hence the -1.
int32_t DestinationEditorWithSlots::GetSourceActivatedId(int32_t source)
{
    if (!m_withActivation || source < 0 || source >= m_nbSrc)
        return -1;
    return paramList[static_cast<size_t>(source)];
}

} // namespace Tarvel::JuceTarvelLib
