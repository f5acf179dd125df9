#include "rest/builder/ParameterEditorCreators.h"

#include <cstdlib>

#include "core/builder/CreatorGenerator.h"

#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/binding/ParametersAttributes.h"
#include "rest/widgets/displays/CircularBandsViewer.h"
#include "rest/widgets/displays/DistortionScreen.h"
#include "rest/widgets/displays/FilterScreens.h"
#include "core/graphics/TColour.h"
#include "rest/widgets/displays/ReverbScreen.h"
#include "rest/widgets/displays/ShapeScreens.h"
#include "rest/widgets/displays/VoiceModulator.h"
#include "rest/widgets/eq/MultiBandEQ.h"
#include "rest/widgets/eq/ParamEQ.h"
#include "rest/widgets/pads/ModulationCurve.h"
#include "rest/widgets/pads/Ribbon.h"
#include "rest/widgets/pads/XYPad.h"
#include "rest/widgets/pads/XYParameterPin.h"
#include "rest/widgets/plinv1/DeprecatedParamEQ.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void AddParameterEditorCreators(const WidgetCreatorSetter& set)
{
    set("param-eq", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        if (builder.UsesLegacyKeyboardWidgets())
        {
            auto editor = DeprecatedParamEQ::Create(node, name, context, GeneratorOf(builder));
            RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager,
                                 GetParametersAttributes(node, name, context, "param"));
            return editor.release();
        }
        return ParamEQ::Create(node, name, context, GeneratorOf(builder)).release();
    });
    set("multibandeq", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return MultiBandEQ::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("reverb-screen", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return ReverbScreen::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("modulation-curve", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return ModulationCurve::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("distortion-screen", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        const int32_t id = parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
        return new DistortionScreen(name, GeneratorOf(builder), id);
    });
    // The filter screens: one kind each over the same parameter block (cutoff, resonance, extra).
    const auto filterScreen = [](FilterResponseScreen::Kind kind) {
        return [kind](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            SShared& context = builder.GetContext();
            const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
            const std::vector<int32_t> ids =
                parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
            auto screen = std::make_unique<FilterResponseScreen>(name, kind, GeneratorOf(builder), ids);
            const XmlNode* style = context.GetNodeStyle(&node);
            screen->lineColour =
                TColour::GetColourAttributeOrDefault("line-color", &node, style, screen->lineColour, context);
            screen->zeroLineColour =
                TColour::GetColourAttributeOrDefault("zero-line-color", &node, style, screen->zeroLineColour, context);
            RegisterParamTooltip(screen.get(), *screen, context.paramTooltipManager, parameters);
            return screen.release();
        };
    };
    using FilterKind = FilterResponseScreen::Kind;
    for (const auto& [tag, kind] : {std::pair{"filterscreen_multimode", FilterKind::MultiMode},
                                    {"filterscreen_kelva", FilterKind::Kelva},
                                    {"filterscreen_trinel", FilterKind::Trinel},
                                    {"filterscreen_vostra", FilterKind::Vostra},
                                    {"filterscreen_comb", FilterKind::Comb},
                                    {"filterscreen_phaser", FilterKind::Phaser},
                                    {"filterscreen_formant", FilterKind::Formant},
                                    {"filterscreen_cluster", FilterKind::Cluster},
                                    {"filterscreen_lofi", FilterKind::LoFi}})
        set(tag, filterScreen(kind));
    // The source screens: the scope over a live stream, the LFO's and the grain's shapes.
    set("oscilloscope", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
        const std::vector<int32_t> ids =
            parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
        auto scope = std::make_unique<Oscilloscope>(name, GeneratorOf(builder), ids);
        if (const XmlAttribute* zoom = FindAttribute(node, "zoom"))
            scope->SetZoom(std::strtof(std::string(ValueOf(*zoom)).c_str(), nullptr));
        scope->lineColour = TColour::GetColourAttributeOrDefault("line-color", &node, context.GetNodeStyle(&node),
                                                                 scope->lineColour, context);
        return scope.release();
    });
    const auto shapeScreen = [](auto make) {
        return [make](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            SShared& context = builder.GetContext();
            const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
            const std::vector<int32_t> ids =
                parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
            std::unique_ptr<ShapeScreen> screen = make(name, GeneratorOf(builder), ids, parameters.paramNames);
            screen->lineColour = TColour::GetColourAttributeOrDefault("line-color", &node, context.GetNodeStyle(&node),
                                                                      screen->lineColour, context);
            return screen.release();
        };
    };
    set("lfoscreen", shapeScreen([](const std::string& name, IParameterControllerGenerator* generator,
                                    const std::vector<int32_t>& ids, const std::vector<std::string>& names) {
            return std::unique_ptr<ShapeScreen>(std::make_unique<LfoShapeScreen>(name, generator, ids, names));
        }));
    set("grainshapescreen", shapeScreen([](const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& ids, const std::vector<std::string>& names) {
            return std::unique_ptr<ShapeScreen>(std::make_unique<GrainShapeScreen>(name, generator, ids, names));
        }));
    set("circular-bands-view", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return CircularBandsViewer::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("voicemodulator", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return VoiceModulator::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("xypad", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return XYPad::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("xyparameterpin", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return XYParameterPin::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("ribbon", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return Ribbon::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
