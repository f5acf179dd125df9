/*
 * Connects views to the basic parameter table: it creates their controllers, registers the views
 * as listeners of their parameter, moves them between parameters and finds ids by name. The
 * controller's id and the table's listener entry must agree, which ReleaseParameterController
 * relies on to remove the right one.
 */
#include "devtools/debug/BasicUIBuilder.h"

#include <cstdio>

#include "CException.h"
#include "CLog.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "rest/presets/basic/BasicParameterController.h"
#include "rest/presets/basic/BasicParametersDescriptors.h"
#include "rest/presets/basic/BasicPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

BasicUIBuilder::BasicUIBuilder(SmartComponent* root)
    : UIBuilder(BasicPresetManager::GetInstance(), BasicMidiAssignmentManager::GetInstance(), root)
{
}

BasicUIBuilder::~BasicUIBuilder()
{
    BasicPresetManager::DestroyInstance();
}

IParameterController* BasicUIBuilder::CreateParameterController(int32_t paramId, SmartComponent*, IViewControlled* view)
{
    auto* controller = new BasicParameterController(paramId, view);
    // A negative id means no registration; cast to uint32_t, -1 would become 4294967295. The
    // controller is created either way.
    if (view != nullptr && paramId >= 0)
        BasicParametersDescriptors::GetInstance()->AddListener(static_cast<uint32_t>(paramId), view);
    return controller;
}

// Rebinds the controller instead of deleting it: with id 3 and newId 7 the view leaves 3 and joins
// 7, while newId -1 only takes it off 3. The removal needs the old id, so SetParamId comes last.
// Null and other controller types are ignored.
void BasicUIBuilder::ReleaseParameterController(IParameterController* controller, int32_t newId)
{
    auto* basic = dynamic_cast<BasicParameterController*>(controller);
    if (basic == nullptr)
        return;
    BasicParametersDescriptors& table = *BasicParametersDescriptors::GetInstance();
    if (basic->GetView() != nullptr && basic->GetParamId() >= 0)
        table.RemoveListener(static_cast<uint32_t>(basic->GetParamId()), basic->GetView());
    if (basic->GetView() != nullptr && newId >= 0)
        table.AddListener(static_cast<uint32_t>(newId), basic->GetView());
    basic->SetParamId(newId);
}

int32_t BasicUIBuilder::GetParameterId(const std::string&, const std::string& parameterName, bool& internal)
{
    internal = false;
    const BasicParametersDescriptors& table = *BasicParametersDescriptors::GetInstance();
    for (const auto& [id, descriptor] : table.descriptors)
        if (descriptor.name == parameterName)
            return static_cast<int32_t>(id);
    // Checked after the table, so a table entry with the same name wins.
    if (parameterName == table.defaultDescriptor.name)
        return table.defaultDescriptor.id;
    TLOG("gui", CLog::Error, "Param not found: " << parameterName);
    THROW_TARVEL_EXCEPTION("Param not found: " + parameterName);
}

void BasicUIBuilder::LogParameters() const
{
    BasicParametersDescriptors& table = *BasicParametersDescriptors::GetInstance();
    const size_t count = table.descriptors.size();
    for (size_t i = 0; i < count; ++i)
    {
        const BasicParameterDescriptor& descriptor = table.Get(static_cast<uint32_t>(i));
        char line[256];
        // Text beyond 255 characters is cut, which keeps a long name within the buffer; %-20s pads
        // but does not shorten.
        std::snprintf(line, sizeof line, "Param: %-20s - Id:%-6zu - Val: %-6g", descriptor.name.c_str(), i,
                      static_cast<double>(descriptor.normalizedValue));
        CLog::Log("gui", CLog::Notice, line);
    }
}

} // namespace Tarvel::JuceTarvelLib
