#pragma once

// A positioner whose current layout follows a discrete parameter: value index k selects the
// k-th layout of the order. The layout is applied again when the parent is resized and when
// the interface has finished loading.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/actions/positioning/Positionner.h"
#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

class PositionnerControlled : public Positionner, public DeclarativeUI::IViewControlled
{
public:
    // Throws when the parameter is not discrete or its number of values differs from the
    // number of layout names.
    PositionnerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t paramId, std::vector<PositionLayout> layouts, std::vector<std::string> order,
                          DeclarativeUI::SmartComponent* parent);
    ~PositionnerControlled() override;

    using IViewControlled::RegisterSlotImpl;
    // No "UseLayout" slot: the layout follows the parameter.
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t id) override;
};

} // namespace Tarvel::JuceTarvelLib
