#pragma once

// A discrete converter that sends the value of one fixed index as soon as its result is
// connected.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/actions/converters/DiscreteSignalConverter.h"

namespace Tarvel::JuceTarvelLib
{

class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    DiscreteConstantConverter(const std::string& name, int32_t type, std::vector<ConverterChild> children,
                              int32_t constantIndex);

    // A "discrete_constant_converter" element. Throws Tarvel::CException on declaration errors.
    static DiscreteConstantConverter* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             DeclarativeUI::SShared& context);

    bool ConnectResult(DeclarativeUI::Slots* destination, const std::string& slot) override;

    int32_t GetConstantIndex() const { return m_constantIndex; }

private:
    int32_t m_constantIndex;
};

} // namespace Tarvel::JuceTarvelLib
