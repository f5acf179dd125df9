#include "Sliders.h"

#include <array>
#include <memory>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/sliders/ISlider.h"
#include "SliderFactoryExtension.h"
#include "SliderFeatureSets.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

std::span<const SliderViewRow> SliderViews()
{
    static constexpr std::array<SliderViewRow, 9> views{{
        {"slider", &PlainSliderCreators},
        {"softbar", &SoftBarCreators},
        {"softknob", &SoftKnobCreators},
        {"softimageknob", &SoftImageKnobCreators},
        {"slidingknob", &SlidingKnobCreators},
        {"imageslider", &ImageSliderCreators},
        {"textslider", &TextSliderCreators},
        {"imagetextslider", &ImageTextSliderCreators},
        {"curveslopeslider", &CurveSlopeSliderCreators},
    }};
    return views;
}

namespace
{
const SliderViewRow* FindView(std::string_view view)
{
    for (const SliderViewRow& row : SliderViews())
        if (row.view == view)
            return &row;
    return nullptr;
}

SliderCreator FindKeyword(std::span<const SliderCreatorRow> rows, std::string_view keyword)
{
    for (const SliderCreatorRow& row : rows)
        if (row.keyword == keyword)
            return row.create;
    return nullptr;
}

std::string Expand(const SShared& context, const XmlAttribute& attribute)
{
    // The description's constant syntax (${NAME} or bare names) over the string constants.
    return context.BasicShared::ExpandConstants(std::string(ValueOf(attribute)));
}

const SliderFactoryExtension kFrameworkOnly{};
} // namespace

ISlider* CreateSliderWithoutFeatures(std::string_view view, const rapidxml::xml_node<>& node, const std::string& name,
                                     BasicMidiAssignmentManager* manager, SShared& context)
{
    const SliderViewRow* row = FindView(view);
    return row == nullptr ? nullptr : row->creators().front().create(node, name, manager, context);
}

ISlider* CreateSliderWithFeatures(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                                  const std::string& name, BasicMidiAssignmentManager* manager, SShared& context,
                                  const SliderFactoryExtension& extension)
{
    const SliderViewRow* viewRow = FindView(view);
    if (viewRow == nullptr)
        return nullptr;
    // The registry's order; a place of the application is filled only by an extension.
    for (const SliderRegistryRow& entry : kSliderFeatureRegistry)
    {
        if (entry.keyword != type)
            continue;
        SliderCreator create = nullptr;
        if (entry.framework)
            create = FindKeyword(viewRow->creators().subspan(1), type);
        else if (extension.creatorsOfView != nullptr)
            create = FindKeyword(extension.creatorsOfView(viewRow->view), type);
        return create != nullptr ? create(node, name, manager, context) : nullptr;
    }
    return nullptr;
}

ISlider* CreateSliderWithFeatures(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                                  const std::string& name, BasicMidiAssignmentManager* manager, SShared& context)
{
    return CreateSliderWithFeatures(view, type, node, name, manager, context, kFrameworkOnly);
}

ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, SShared& context,
                              const SliderFactoryExtension& extension)
{
    JUCE_ASSERT_MESSAGE_THREAD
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
        slider.reset(CreateSliderWithFeatures(view, type, node, name, manager, context, extension));
        if (slider == nullptr)
            THROW_TARVEL_EXCEPTION("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    }
    if (context.recordUsedComponents)
    {
        context.usedTags.insert("ISlider");
        context.usedTags.insert(type.empty() ? view : type + "_" + view);
        if (!extension.usedComponentsEntry.empty())
            context.usedTags.insert(std::string(extension.usedComponentsEntry));
    }
    return slider.release();
}

ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, SShared& context)
{
    return CreateSliderComposer(node, name, manager, context, kFrameworkOnly);
}

} // namespace Tarvel::JuceTarvelLib
