#pragma once

// The parameter wrapper of the widget editor's stand-in preset manager: it moves the stand-in
// descriptors' values into and out of presets under the descriptors' names.
//
// Thread: message thread only.

#include "core/presets/manager/IPresetParamWrapper.h"

namespace Tarvel::JuceTarvelLib
{

class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;

    // The preset's text value of the name becomes the data block, else its number value the
    // normalised value (without notification). Ids without an entry: nothing.
    void ApplyParameter(PresetData& preset, uint32_t id, unsigned flag) override;
    // The data block as text when the descriptor owns one, else the normalised value; an id
    // without an entry writes the default descriptor's.
    void CaptureParameter(PresetData& preset, uint32_t id, int flag) override;
    // The display name.
    std::string GetParameterLabel(uint32_t id) override;
    // The name.
    std::string GetParameterPresetName(uint32_t id) override;
    // The descriptor's id field.
    uint32_t GetParameterPart(uint32_t id) override;
    // Every id of the table, ascending.
    std::vector<uint32_t> GetParameterIds(uint32_t slot, int flag) override;
    // "2.2" for 3, "3.3" for 6, "1.1.1.1" for 60, empty otherwise.
    std::string GetInstrumentVersion(uint32_t instrument) override;
};

} // namespace Tarvel::JuceTarvelLib
