#pragma once

// A discrete converter bound to a discrete parameter: it sends the value of the parameter's
// current index whenever the parameter changes (unless told not to), and its slots set the
// parameter to an index.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/actions/converters/DiscreteSignalConverter.h"
#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter
{
public:
    // Throws when the parameter is not discrete or has not as many values as there are
    // children (an int or string converter without children gets one per value).
    DiscreteParamConverter(DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                           const std::string& name, int32_t type, std::vector<ConverterChild> children);
    ~DiscreteParamConverter() override;

    // A "discrete_param_converter" element. Throws Tarvel::CException on declaration errors.
    static DiscreteParamConverter* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                          DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    void onAllGUILoaded() override;

    // Converts the parameter's current index.
    void ConvertCurrentValue();
    // Sets the parameter to the value of index (with notification); an index outside its
    // values does nothing.
    void SetParamIndex(int32_t index);

    void SetSignalOnParamChanged(bool on) { m_signalOnParamChanged = on; }
    bool GetSignalOnParamChanged() const { return m_signalOnParamChanged; }

private:
    bool m_signalOnParamChanged = true;
};

} // namespace Tarvel::JuceTarvelLib
