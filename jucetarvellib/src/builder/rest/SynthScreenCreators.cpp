/*
 * Supplies creators for two synth displays: one gets a resolved list of parameter ids, the other
 * reads its node in its own Create.
 */
#include "builder/rest/SynthScreenCreators.h"

#include "builder/CreatorGenerator.h"
#include "builder/UIBuilder.h"
#include "binding/ParametersAttributes.h"
#include "widgets/displays/SynthScreens.h"
#include "widgets/streams/OpenGLOscilloscope.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The element's parameter ids, its single "param" when it has no list.
std::vector<int32_t> SynthScreenIds(const ParametersAttributes& parameters)
{
    // A list takes precedence: ids 3 and 4 with param 9 give 3 and 4.
    if (!parameters.paramIds.empty())
        return parameters.paramIds;
    // An id of -1 means none, so the result is empty; param 9 alone gives a list holding just 9.
    return parameters.paramId != -1 ? std::vector<int32_t>{parameters.paramId} : std::vector<int32_t>{};
}

// Screen needs a constructor taking name, generator and id list, in that order.
template <class Screen>
WidgetCreator SynthScreenCreator()
{
    return [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        return new Screen(name, GeneratorOf(builder), SynthScreenIds(parameters));
    };
}

} // namespace

void AddSynthScreenCreators(const WidgetCreatorSetter& set)
{
    set("dispersion_panel", SynthScreenCreator<DispersionPanel>());
    set("opengl_oscilloscope", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return OpenGLOscilloscope::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
