#pragma once

// The channel names and hidden channels of a unit as the extras of a whole-unit preset: the
// side file holds the unit's names file as it stands (ChannelNames::ToJson), and loading one
// makes it the unit's names, saved at once. A unit without names of its own gives no side
// file.
//
// Wiring (once the controller and the view are made):
//   controller->UnitPreset().SetExtras(view->MakeUnitPresetExtras());
//
// Thread: message thread (as the controller calls it).

#include <functional>
#include <string>

#include "Controller/Presets/IUnitPresetExtras.h"

namespace Tarvel::Baltaro
{

class ChannelNamesPresetExtras : public IUnitPresetExtras
{
public:
    // modelOf: the model of a unit by its serial (empty when not known); loaded: told after a
    // side file became a unit's names, so that a shown interface takes them.
    using ModelOf = std::function<std::string(const std::string& serial)>;
    using Loaded = std::function<void(const std::string& serial)>;

    ChannelNamesPresetExtras(ModelOf modelOf, Loaded loaded);

    std::string SaveUnitPresetExtras(const std::string& serial) override;
    std::string LoadUnitPresetExtras(const std::string& serial, const std::string& text) override;
    // A side file whose "model" is not the unit's is refused.
    std::string CheckUnitPresetExtras(const std::string& serial, const std::string& text) override;

private:
    ModelOf m_modelOf;
    Loaded m_loaded;
};

} // namespace Tarvel::Baltaro
