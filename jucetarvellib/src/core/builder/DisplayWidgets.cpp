#include "core/builder/DisplayWidgets.h"

#include "core/builder/CreatorGenerator.h"

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/AutoScrollLabel.h"
#include "core/widgets/Flex.h"
#include "core/widgets/ParamTextDisplay.h"
#include "core/widgets/layout/CustomShapedComponent.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/meters/ImageVuMeter.h"
#include "core/widgets/meters/SoftVuMeter.h"
#include "core/widgets/meters/VuMeter.h"
#include "core/widgets/meters/VuMeterClip.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

template <class Meter>
SmartComponent* CreateMeter(UIBuilder& builder, const XmlNode& node, const std::string& name)
{
    SShared& context = builder.GetContext();
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto meter = std::make_unique<Meter>(name, GeneratorOf(builder), parameters.paramId);
    meter->ReadMeterAttributes(node, context);
    return meter.release();
}
} // namespace

void AddDisplayWidgetCreators(const WidgetCreatorSetter& set)
{
    set("flex-horizontal", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return Flex::Create(node, name, builder.GetContext(), true);
    });
    set("flex-vertical", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return Flex::Create(node, name, builder.GetContext(), false);
    });
    set("custom-shaped-component",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return CustomShapedComponent::Create(node, name, builder.GetContext());
        });
    set("autoscroll-label", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        auto label = std::make_unique<AutoScrollLabel>(name);
        label->ReadLabelAttributes(node, builder.GetContext());
        return label.release();
    });
    set("zoomablecomponent", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return ZoomableComponent::Create(node, name, builder.GetContext());
    });
    set("zoomableheader", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return ZoomableHeader::Create(node, name, builder.GetContext());
    });
    set("paramtext", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
        auto display = std::make_unique<ParamTextDisplay>(name, GeneratorOf(builder), parameters.paramId);
        if (GetBoolAttributeOrDefault("value-unit-display", &node, context.GetNodeStyle(&node), false,
                                      context.doubleConstants))
            display->SetValueUnitDisplay(true);
        if (GetBoolAttributeOrDefault("pan-display", &node, context.GetNodeStyle(&node), false,
                                      context.doubleConstants))
            display->SetPanDisplay(true);
        return display.release();
    });
    set("softvumeter", CreateMeter<SoftVuMeter>);
    set("imagevumeter", CreateMeter<ImageVuMeter>);
    set("vumeter", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return VuMeter::Create(name, node, builder.GetContext(), GeneratorOf(builder));
    });
    set("vumeterclip", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return VuMeterClip::Create(name, node, builder.GetContext());
    });
    set("vumeterpeak", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return VuMeterPeakDisplay::Create(name, node, builder.GetContext());
    });
}

} // namespace Tarvel::JuceTarvelLib
