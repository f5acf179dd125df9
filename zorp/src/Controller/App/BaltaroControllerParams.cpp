// The controller's side of the parameter traffic: what the routing asks of the controller (its
// host), the program's own parameters kept in the preferences.
#include "Controller/App/BaltaroController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

bool BaltaroController::WriteInternalParam(const USBParameter& record, float value, const std::string& text)
{
    // Kept in the preferences file, which is where such a value lives: one that could not be
    // written there (a full disk) is not answered as written.
    const bool stored = storedPreferences.SaveParamToPreferences(
        record, record.value.IsNumber() ? Internal::FixedText(value) : record.GetText());
    OnInternalParamChanged(record, value, text);
    return stored;
}

void BaltaroController::OnInternalParamChanged(const USBParameter& param, float value, const std::string&)
{
    if (param.name != "Skin" || view == nullptr || !view->HasDeviceBuilder())
        return;
    const auto count = static_cast<int64_t>(param.items.size());
    if (count == 0)
        return;
    const std::string& wanted = param.items[static_cast<size_t>(ValueToIndex(value, count))];
    const std::vector<std::string> skins = view->GetDeviceSkins();
    if (std::find(skins.begin(), skins.end(), wanted) != skins.end())
        view->SetDeviceSkin(wanted);
}

} // namespace Tarvel::Baltaro
