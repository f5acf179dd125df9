#include "rest/presets/basic/BasicPresetParamWrapper.h"

#include "rest/presets/basic/BasicParametersDescriptors.h"
#include "core/presets/data/PresetData.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
BasicParametersDescriptors& BasicPresetParamWrapperTable()
{
    return *BasicParametersDescriptors::GetInstance();
}
} // namespace

void BasicPresetParamWrapper::ApplyParameter(PresetData& preset, uint32_t id, unsigned)
{
    BasicParameterDescriptor* entry = BasicPresetParamWrapperTable().Find(id);
    if (entry == nullptr)
        return;
    const std::string name = GetParameterPresetName(id);
    if (const auto text = preset.mStringParameters.find(name); text != preset.mStringParameters.end())
    {
        entry->StoreData(reinterpret_cast<const uint8_t*>(text->second.data()),
                         static_cast<uint32_t>(text->second.size()));
        return;
    }
    if (const auto number = preset.mParameters.find(name); number != preset.mParameters.end())
        entry->normalizedValue = number->second;
}

void BasicPresetParamWrapper::CaptureParameter(PresetData& preset, uint32_t id, int)
{
    const BasicParameterDescriptor& descriptor = BasicPresetParamWrapperTable().Get(id);
    const std::string name = GetParameterPresetName(id);
    if (descriptor.ownsData)
        preset.mStringParameters[name] = descriptor.DataText();
    else
        preset.mParameters[name] = descriptor.normalizedValue;
}

std::string BasicPresetParamWrapper::GetParameterLabel(uint32_t id)
{
    return BasicPresetParamWrapperTable().Get(id).displayName;
}

std::string BasicPresetParamWrapper::GetParameterPresetName(uint32_t id)
{
    return BasicPresetParamWrapperTable().Get(id).name;
}

uint32_t BasicPresetParamWrapper::GetParameterPart(uint32_t id)
{
    return static_cast<uint32_t>(BasicPresetParamWrapperTable().Get(id).id);
}

std::vector<uint32_t> BasicPresetParamWrapper::GetParameterIds(uint32_t, int)
{
    return BasicPresetParamWrapperTable().GetParameterIds();
}

std::string BasicPresetParamWrapper::GetInstrumentVersion(uint32_t instrument)
{
    switch (instrument)
    {
    case 3:
        return "2.2";
    case 6:
        return "3.3";
    case 60:
        return "1.1.1.1";
    default:
        return {};
    }
}

} // namespace Tarvel::JuceTarvelLib
