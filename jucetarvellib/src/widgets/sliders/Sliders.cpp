/*
 * Builds a slider from an XML node through a lookup in two steps: a view name selects a table of
 * creators, and a type keyword selects the row in it. CreateSliderComposer reads both names,
 * expands constants in them and passes them to one of the two Create functions. Those return null
 * for a name they can't find, and the composer turns that null into an exception naming the view
 * and type.
 */
#include "Sliders.h"

#include <array>

#include "CException.h"
#include "DeclarativeUI/Language/SShared.h"
#include "DeclarativeUI/Language/XMLUtils.h"
#include "ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

std::span<const SliderViewRow> SliderViews()
{
    // Static storage keeps the returned span valid after the function ends. Each row holds a
    // function, so a view's creator table is fetched only when that view is looked up.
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
std::span<const SliderCreatorRow> CreatorsOf(std::string_view view)
{
    // The match is exact, case included.
    for (const SliderViewRow& row : SliderViews())
        if (row.view == view)
            return row.creators();
    return {};
}

std::string Expand(const SShared& context, const XmlAttribute& attribute)
{
    // In the description's constant syntax (${NAME} or bare names).
    return context.ExpandConstants(std::string(ValueOf(attribute)));
}
} // namespace

ISlider* CreateSliderWithoutFeatures(std::string_view view, const rapidxml::xml_node<>& node, const std::string& name,
                                     BasicMidiAssignmentManager* manager, SShared& context)
{
    const auto creators = CreatorsOf(view);
    // The plain creator is found by position: row 0 of every non-empty table must be the one
    // without features, as its keyword is not checked.
    return creators.empty() ? nullptr : creators.front().create(node, name, manager, context);
}

ISlider* CreateSliderWithFeatures(std::string_view view, std::string_view type, const rapidxml::xml_node<>& node,
                                  const std::string& name, BasicMidiAssignmentManager* manager, SShared& context)
{
    const auto creators = CreatorsOf(view);
    // Starts at 1 to pass over the plain creator, so a type equal to the keyword of row 0 is not
    // found here.
    for (size_t i = 1; i < creators.size(); ++i)
        if (creators[i].keyword == type)
            return creators[i].create(node, name, manager, context);
    return nullptr;
}

ISlider* CreateSliderComposer(const rapidxml::xml_node<>& node, const std::string& name,
                              BasicMidiAssignmentManager* manager, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const XmlAttribute* typeAttribute = GetAttribute("type", &node, style);
    std::string view(NameOf(node));
    // The view attribute counts only on a slider tag. With any other tag, such as softknob, the
    // tag name itself is the view.
    if (const XmlAttribute* viewAttribute = GetAttribute("view", &node, style); viewAttribute && view == "slider")
        view = Expand(context, *viewAttribute);
    const std::string type = typeAttribute != nullptr ? Expand(context, *typeAttribute) : std::string();
    ISlider* slider = nullptr;
    // Tested after expansion, so a constant that expands to empty text also selects the plain
    // slider.
    if (type.empty() || type == "slider")
    {
        slider = CreateSliderWithoutFeatures(view, node, name, manager, context);
        if (slider == nullptr)
            THROW_TARVEL_EXCEPTION("ISlider: view unknown:'" + view + "'");
    }
    else
    {
        slider = CreateSliderWithFeatures(view, type, node, name, manager, context);
        if (slider == nullptr)
            THROW_TARVEL_EXCEPTION("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    }
    if (context.recordUsedComponents)
    {
        context.usedTags.insert("ISlider");
        // Reached only when creation succeeded. On view softknob, a missing type records
        // "softknob", but an explicit type "slider" records "slider_softknob".
        context.usedTags.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

} // namespace Tarvel::JuceTarvelLib
