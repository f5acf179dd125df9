#include "BaltaroSliderFactory.h"

#include "BaltaroSliderCreators.h"
#include "CException.h"
#include "DeclarativeUI/Language/SShared.h"
#include "DeclarativeUI/Language/XMLUtils.h"
#include "widgets/sliders/ISlider.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

namespace
{
ISlider* CreateWithConsoleSet(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                              const std::string& name, BasicMidiAssignmentManager* manager, SShared& context)
{
    for (const SliderViewRow& row : BaltaroSliderViews())
        if (row.view == view)
            for (const SliderCreatorRow& set : row.creators())
                if (set.keyword == type)
                    return set.create(node, name, manager, context);
    return nullptr;
}

std::string Expand(const SShared& context, const XmlAttribute& attribute)
{
    return context.BasicShared::ExpandConstants(std::string(ValueOf(attribute)));
}
} // namespace

ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, SShared& context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The framework's resolution of the names; the console's sets come after the framework's.
    const XmlNode* style = context.GetNodeStyle(&node);
    const XmlAttribute* typeAttribute = GetAttribute("type", &node, style);
    std::string view(NameOf(node));
    if (const XmlAttribute* viewAttribute = GetAttribute("view", &node, style); viewAttribute && view == "slider")
        view = Expand(context, *viewAttribute);
    const std::string type = typeAttribute != nullptr ? Expand(context, *typeAttribute) : std::string();
    std::unique_ptr<ISlider> slider;
    if (type.empty() || type == "slider")
    {
        slider.reset(CreateSliderWithoutFeatures(view, node, name, manager, context));
        if (slider == nullptr)
            THROW_TARVEL_EXCEPTION("ISlider: view unknown:'" + view + "'");
    }
    else
    {
        slider.reset(CreateSliderWithFeatures(view, type, node, name, manager, context));
        if (slider == nullptr)
            slider.reset(CreateWithConsoleSet(view, type, node, name, manager, context));
        if (slider == nullptr)
            THROW_TARVEL_EXCEPTION("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    }
    if (context.recordUsedComponents)
    {
        context.usedTags.insert("ISlider");
        context.usedTags.insert(type.empty() ? view : type + "_" + view);
        context.usedTags.insert("custom_slider_features");
    }
    return slider.release();
}

} // namespace Tarvel::Baltaro
