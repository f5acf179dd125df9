// The creator of "knob" and "fader".
#include "CException.h"
#include "core/binding/MidiAssignable.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

// A count below 2 loads the name as one picture, 2 or more as a strip of frames. No image name is
// valid and loads nothing, but a name that fails to load throws, with what and title telling which
// widget was concerned.
void Slider::LoadSliderImage(Slider& slider, const SliderAttributes& a, const std::string& title,
                             const std::string& what)
{
    if (a.imageName.empty())
        return;
    if (a.imageCount < 2)
    {
        if (!slider.SetImageAttribute("image", a.imageName, true))
            THROW_TARVEL_EXCEPTION("Can't find image " + a.imageName + " for " + what + " " + title);
    }
    else if (!slider.LoadImageStripAttribute("image", a.imageName))
        THROW_TARVEL_EXCEPTION("Can't find image strip " + a.imageName + " for " + what + " " + title);
}

// Connects a configured slider to its parameter, MIDI assignment and tooltip. params should be the
// set whose paramId the slider was constructed with.
void Slider::BindCreated(Slider& slider, const rapidxml::xml_node<>& node, const std::string& title,
                         DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& params,
                         BasicMidiAssignmentManager* midiManager)
{
    slider.IViewControlled::InitFromXML(node, title, context, params, false);
    MidiAssignable::Init(slider, midiManager, &slider);
    DeclarativeUI::RegisterParamTooltip(&slider, slider, context.paramTooltipManager, params);
}

// The parameters are read first because the constructor needs paramId. The unique_ptr frees the
// half-built slider if a later step throws, for example on an image that cannot be found.
std::unique_ptr<Slider> Slider::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       DeclarativeUI::SShared& context, BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const SliderAttributes a = ReadSliderAttributes(node, context);
    auto slider = std::make_unique<Slider>(title, a, context.parameterControllerGenerator, params.paramId);
    LoadSliderImage(*slider, a, title, "slider");
    const XmlNode* style = context.GetNodeStyle(&node);
    const XmlAttribute* background = GetAttribute("focused-bg-color", &node, style);
    const XmlAttribute* border = GetAttribute("focused-border-color", &node, style);
    // The focused colours work as a pair: if one is missing, the other is ignored.
    if (background != nullptr && border != nullptr)
        slider->SetFocusedColours(TColour::GetColourAttribute(background, context),
                                  TColour::GetColourAttribute(border, context));
    // The presence of the attribute is what counts; its text is not read.
    if (GetAttribute("type-value", &node, style) != nullptr)
        slider->SetTypeValue(true);
    // Has to follow LoadSliderImage, which stores the picture under the "image" name used here.
    slider->AutoSizeFromImage("image");
    BindCreated(*slider, node, title, context, params, midiManager);
    return slider;
}

} // namespace Tarvel::JuceTarvelLib
