// The whole-unit preset's side of the device controller: the model its side file names (the
// preset itself is UnitPresetFlow's).
#include "Controller/App/BaltaroController.h"

namespace Tarvel::Baltaro
{

std::string BaltaroController::GetChannelNamesModel(const std::string& serial) const
{
    const USB::UniqueDeviceIdentifier current = session.GetCurrentDeviceIdentifier();
    if (current.serial.empty() || current.serial != serial)
        return std::string();
    std::string model = session.GetModelName(current);
    // The newer descriptions' folders ("New QL4") name the same model.
    if (model.rfind("New ", 0) == 0)
        model.erase(0, 4);
    return model;
}

} // namespace Tarvel::Baltaro
