#pragma once

// The slots model of modulations: every destination owns src-limit slots, each an amount, a
// source selector and optionally an activation switch. A source modulates a destination when a
// slot of the destination selects it with an amount off the neutral 0.5. The description
// declares the first slot of each destination; slot j's ids are slot 0's plus j. The source
// and destination editors bound to the model are "source-editor-with-slots" and
// "destination-editor-with-slots".
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "rest/widgets/modulation/DestinationEditorBase.h"
#include "rest/widgets/modulation/SourceEditorBase.h"

namespace Tarvel::JuceTarvelLib
{

class ModulationSlotsParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    struct UsedSlot
    {
        int32_t source = 0;
        int32_t dest = 0;
        int32_t slot = 0;
    };

    ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                   DeclarativeUI::SmartComponent* component, const std::vector<int32_t>& declaredIds,
                                   int32_t nbDest, int32_t nbSrc, int32_t srcLimit);

    // The names the controller gives its parameters: the sources' switches, the first slots,
    // then the derived slots.
    static std::vector<std::string> SlotParamNames(int32_t nbDest, int32_t nbSrc, int32_t srcLimit,
                                                   bool withActivation);
    // The ids in list order, the derived slots' after the declared ones. Throws for a count
    // that is neither 2 x nb-dest nor nb-src + 3 x nb-dest.
    static std::vector<int32_t> SlotParamIds(const std::vector<int32_t>& declaredIds, int32_t nbDest, int32_t nbSrc,
                                             int32_t srcLimit);

    // List index of slot j of destination k: the amount there, the source selector next, then
    // the activation.
    size_t SlotIndex(int32_t slot, int32_t dest) const;
    int32_t AmountId(int32_t slot, int32_t dest) const;
    int32_t SourceId(int32_t slot, int32_t dest) const;
    int32_t ActivationId(int32_t slot, int32_t dest) const;
    // The selected source's value index (0: none) and the amount of a slot.
    int32_t SourceValueIndex(int32_t slot, int32_t dest);
    float Amount(int32_t slot, int32_t dest);

    void UpdateViewFromModel(int32_t) override {}

    bool HasActivation() const { return m_withActivation; }
    const std::vector<std::string>& GetSlotParamNames() const { return m_names; }
    std::vector<UsedSlot>& GetUsedSlots() { return m_usedSlots; }

protected:
    // The controller of list index (a slot's amount, source or activation).
    IParameterController& SlotController(size_t index);

    int32_t m_nbDest;
    int32_t m_nbSrc;
    int32_t m_srcLimit;
    bool m_withActivation;
    std::vector<std::string> m_names;
    std::vector<UsedSlot> m_usedSlots;
};

class SourceEditorWithSlots : public SourceEditorBase, public ModulationSlotsParamController
{
public:
    SourceEditorWithSlots(DeclarativeUI::SShared& context, const std::string& name, const rapidxml::xml_node<>& node,
                          const std::vector<int32_t>& declaredIds);
    static std::unique_ptr<SourceEditorWithSlots> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         DeclarativeUI::SShared& context);

    std::vector<ModulationEntry> GetDestinationModulations(int32_t dest) override;
    ModulationAssignment AssignSource(int32_t src, int32_t dest) override;
    ModulationAssignment AssignSidechain(int32_t, int32_t, int32_t) override { return {}; }
    void RemoveAssignment(int32_t amountId) override;
    void ClearParameter(int32_t) override {}
    void CleanUpSidechain(int32_t, int32_t) override {}

    using SourceEditorBase::RegisterSignalImpl;
    using SourceEditorBase::RegisterSlotImpl;
};

class DestinationEditorWithSlots : public DestinationEditorBase, public ModulationSlotsParamController
{
public:
    DestinationEditorWithSlots(DeclarativeUI::SShared& context, const std::string& name,
                               const rapidxml::xml_node<>& node, const std::vector<int32_t>& declaredIds);
    static std::unique_ptr<DestinationEditorWithSlots> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                              DeclarativeUI::SShared& context);

    std::vector<DestinationEntry> GetSourceModulations(int32_t source) override;
    int32_t GetSourceActivatedId(int32_t source) override;

    using DestinationEditorBase::RegisterSignalImpl;
    using DestinationEditorBase::RegisterSlotImpl;
};

// The declared ids of an editor node's "param" description.
std::vector<int32_t> DeclaredParamIds(const rapidxml::xml_node<>& node, const std::string& name,
                                      DeclarativeUI::SShared& context);

} // namespace Tarvel::JuceTarvelLib
