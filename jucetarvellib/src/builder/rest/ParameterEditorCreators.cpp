/*
 * Supplies the creators of parameter-bound editors and displays, such as equalizers, pads and
 * screens. They are not registered directly but given to a setter chosen by the caller, which
 * decides how a tag is stored and what happens if it is refused. Most creators forward node, name,
 * context and the builder's generator to a static Create. The exceptions are param-eq, which picks
 * between two classes, and the distortion screen, which is built from a single parameter id.
 */
#include "builder/rest/ParameterEditorCreators.h"

#include "builder/CreatorGenerator.h"

#include "builder/UIBuilder.h"
#include "language/XMLUtils.h"
#include "binding/ParametersAttributes.h"
#include "widgets/displays/CircularBandsViewer.h"
#include "widgets/displays/DistortionScreen.h"
#include "widgets/displays/ReverbScreen.h"
#include "widgets/displays/VoiceModulator.h"
#include "widgets/eq/MultiBandEQ.h"
#include "widgets/eq/ParamEQ.h"
#include "widgets/pads/ModulationCurve.h"
#include "widgets/pads/Ribbon.h"
#include "widgets/pads/XYPad.h"
#include "widgets/pads/XYParameterPin.h"
#include "widgets/plinv1/DeprecatedParamEQ.h"
#include "widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The setter is only used during this call; the lambdas do not capture it, so it may be a local of
// the caller.
void AddParameterEditorCreators(const WidgetCreatorSetter& set)
{
    set("param-eq", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        // The choice is made per builder each time an element is built, so the same tag can yield
        // either class. The explicit return type lets both branches return their own pointer type.
        if (builder.UsesLegacyKeyboardWidgets())
        {
            auto editor = DeprecatedParamEQ::Create(node, name, context, GeneratorOf(builder));
            // The tooltip is hooked up while the unique_ptr still owns the editor, so a throw from
            // reading the attributes or registering frees it. The other branch does no such
            // registration here.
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
        // Read under the attribute name "param", the same name the older equalizer's tooltip uses
        // above.
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        // The screen takes one id, so a list is cut to its first entry: ids 12 and 15 give 12, and
        // an empty list with paramId 7 gives 7. The emptiness test must come first, as front() on
        // an empty vector is undefined.
        const int32_t id = parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
        return new DistortionScreen(name, GeneratorOf(builder), id);
    });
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
        // The pin is a widget with its own tag and creator, so it can be built without going
        // through the xypad creator.
        return XYParameterPin::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("ribbon", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return Ribbon::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
