#include "builder/rest/SynthScreenCreators.h"

#include <cstdlib>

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
    if (!parameters.paramIds.empty())
        return parameters.paramIds;
    return parameters.paramId != -1 ? std::vector<int32_t>{parameters.paramId} : std::vector<int32_t>{};
}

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
    set("filterscreen_cluster", SynthScreenCreator<ClusterFilterScreen>());
    set("filterscreen_comb", SynthScreenCreator<CombFilterScreen>());
    set("filterscreen_formant", SynthScreenCreator<FormantFilterScreen>());
    set("filterscreen_kelva", SynthScreenCreator<KelvaFilterScreen>());
    set("filterscreen_lofi", SynthScreenCreator<LoFiFilterScreen>());
    set("filterscreen_multimode", SynthScreenCreator<MultiModeBiquadScreen>());
    set("filterscreen_phaser", SynthScreenCreator<PhaserFilterScreen>());
    set("filterscreen_trinel", SynthScreenCreator<TrinelFilterScreen>());
    set("filterscreen_vostra", SynthScreenCreator<VostraFilterScreen>());
    set("grainshapescreen", SynthScreenCreator<GrainShapeScreen>());
    set("dispersion_panel", SynthScreenCreator<DispersionPanel>());
    set("lfoscreen", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        return new LfoShapeScreen(name, GeneratorOf(builder), SynthScreenIds(parameters), parameters.paramNames);
    });
    set("oscilloscope", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        auto* scope = new Oscilloscope(name, GeneratorOf(builder), SynthScreenIds(parameters));
        if (const auto* zoom = node.first_attribute("zoom"))
            scope->zoom = std::strtof(zoom->value(), nullptr);
        return scope;
    });
    set("opengl_oscilloscope", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return OpenGLOscilloscope::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
