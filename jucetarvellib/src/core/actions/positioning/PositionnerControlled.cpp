/*
 * Lets a discrete parameter choose the layout. The resize and loading callbacks both go through
 * UpdateViewFromModel, which reads the parameter's value index and hands it to UseLayout. The
 * constructor only checks that the two sides match and applies no layout itself.
 */
#include "core/actions/positioning/PositionnerControlled.h"

#include "CException.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

PositionnerControlled::PositionnerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             int32_t paramId, std::vector<PositionLayout> layouts,
                                             std::vector<std::string> order, SmartComponent* parent)
    : Positionner(name, std::move(layouts), std::move(order), parent)
    , IViewControlled(generator, paramId, nullptr)
{
    IParameterController& controller = GetParameterController(paramId);
    if (!controller.IsDiscrete())
        THROW_TARVEL_EXCEPTION("[Positionner] " + name + " : associated parameter should be discrete");
    // Equal counts give each value index its own entry in the order. The sign is tested before the
    // cast, which would turn a negative count into a huge one.
    const int32_t count = controller.GetNumValues();
    if (count < 0 || static_cast<size_t>(count) != GetLayoutOrder().size())
        THROW_TARVEL_EXCEPTION("[Positionner] " + name + " : expected " + std::to_string(count) + " layouts children");
}

PositionnerControlled::~PositionnerControlled() = default;

// The qualified call steps over Positionner's version, which would create "UseLayout".
bool PositionnerControlled::RegisterSlotImpl(const std::string& name)
{
    return Slots::RegisterSlotImpl(name);
}

void PositionnerControlled::onSmartComponentResized(SmartComponent*)
{
    UpdateViewFromModel(CurrentParamId());
}

void PositionnerControlled::onAllGUILoaded()
{
    UpdateViewFromModel(CurrentParamId());
}

void PositionnerControlled::onSmartComponentDeleted(SmartComponent* component)
{
    Positionner::onSmartComponentDeleted(component);
}

void PositionnerControlled::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t id = CurrentParamId();
    // The id passed in is ignored; with -1 the current layout stays.
    if (id == -1)
        return;
    UseLayout(GetParameterController(id).GetValueIndex());
}

} // namespace Tarvel::JuceTarvelLib
